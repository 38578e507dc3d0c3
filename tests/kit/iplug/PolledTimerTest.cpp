// Timers that tick when the host polls: every tick due since the last poll runs, none runs
// early or twice, a second of missed ticks at most is made up, and a tick may destroy its
// own timer or another.
#include "kit/iplug/PolledTimer.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct PolledTimers : ::testing::Test
{
  void SetUp() override { iplug::Timer::SetFactory(iplug::MakePolledTimerFactory()); }
  void TearDown() override { iplug::Timer::SetFactory(nullptr); }
};

TEST_F(PolledTimers, RunEveryTickDueSinceTheLastPoll)
{
  int ticks = 0;
  const std::unique_ptr<iplug::Timer> timer = iplug::Timer::Create([&](iplug::Timer&) { ++ticks; }, 20);
  const Clock::time_point start = Clock::now();
  // Poll time after start, then the ticks it must run (the timer was made just before start).
  const struct
  {
    std::chrono::milliseconds at;
    int ticks;
  } polls[] = {{19ms, 0}, {20ms, 1}, {20ms, 0}, {39ms, 0}, {100ms, 4}, {101ms, 0}, {1100ms, 50}, {5000ms, 50}};
  for (const auto& poll : polls)
  {
    SCOPED_TRACE(poll.at.count());
    ticks = 0;
    iplug::RunDueTimers(start + poll.at);
    EXPECT_EQ(ticks, poll.ticks);
  }
  timer->Stop();
  ticks = 0;
  iplug::RunDueTimers(start + 10s);
  EXPECT_EQ(ticks, 0);
}

TEST_F(PolledTimers, ATickMayDestroyItsOwnTimerOrAnother)
{
  std::unique_ptr<iplug::Timer> second;
  int firstTicks = 0;
  int secondTicks = 0;
  std::unique_ptr<iplug::Timer> first = iplug::Timer::Create(
    [&](iplug::Timer&) {
      ++firstTicks;
      second.reset();
      first.reset();
    },
    20);
  second = iplug::Timer::Create([&](iplug::Timer&) { ++secondTicks; }, 20);
  iplug::RunDueTimers(Clock::now() + 200ms);
  EXPECT_EQ(firstTicks, 1);
  EXPECT_EQ(secondTicks, 0);
  EXPECT_EQ(iplug::RunDueTimers(Clock::now() + 1s), 0);
}

} // namespace
