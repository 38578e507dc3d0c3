// The main-loop idle timer: it ticks while the default GLib context runs, and no tick follows
// Stop.
#include "kit/iplug/GlibTimer.h"

#include <glib.h>
#include <gtest/gtest.h>

namespace ondavel_test
{
namespace
{
// Runs the default context until done() or 5 s have passed.
template <typename Done>
void RunMainLoopUntil(Done done)
{
  const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  while (!done() && g_get_monotonic_time() < deadline)
    g_main_context_iteration(nullptr, TRUE);
}

// Dispatches what is due after waiting ms, without blocking.
void DrainAfter(int ms)
{
  g_usleep(ms * 1000);
  while (g_main_context_iteration(nullptr, FALSE))
  {
  }
}

TEST(GlibTimer, TicksOnTheMainLoopUntilStopped)
{
  iplug::Timer::SetFactory(iplug::MakeGlibTimerFactory());
  int ticks = 0;
  auto timer = iplug::Timer::Create([&](iplug::Timer&) { ++ticks; }, 20);
  iplug::Timer::SetFactory({});
  EXPECT_EQ(timer->GetIntervalMs(), 20u);

  RunMainLoopUntil([&] { return ticks >= 3; });
  EXPECT_GE(ticks, 3);

  timer->Stop();
  const int ticksAtStop = ticks;
  DrainAfter(60);
  EXPECT_EQ(ticks, ticksAtStop);
}

TEST(GlibTimer, AFunctionThatStopsItsTimerRunsOnce)
{
  int ticks = 0;
  auto timer = iplug::MakeGlibTimerFactory()(
    [&](iplug::Timer& self) {
      ++ticks;
      self.Stop();
    },
    5);
  RunMainLoopUntil([&] { return ticks >= 1; });
  DrainAfter(30);
  EXPECT_EQ(ticks, 1);
}
} // namespace
} // namespace ondavel_test
