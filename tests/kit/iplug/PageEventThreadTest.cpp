// The page's event queue under real threads: two host threads set parameters and a MIDI
// thread posts messages while the main thread drains; the last value of every parameter
// and every message that fitted arrive, and ThreadSanitizer sees no race.
#include "kit/iplug/PageEventQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace ondavel_test
{
namespace
{

TEST(PageEventQueue, ProducersOnOtherThreadsAndTheMainThreadDraining)
{
  constexpr int kParams = 4;
  constexpr int kRounds = 20000;
  constexpr int kMidiMsgs = 16384;
  iplug::PageEventQueue events(kParams);
  std::vector<double> lastSeen(kParams, -1.);
  std::atomic<int> accepted{0};
  int received = 0;
  int lastNote = -1;
  bool inOrder = true;
  auto drain = [&] {
    events.Drain([&](int i, double value) { lastSeen[static_cast<std::size_t>(i)] = value; },
                 [&](const iplug::IMidiMsg& msg) {
                   const int note = msg.mData1 | (msg.mData2 << 7);
                   inOrder = inOrder && note > lastNote;
                   lastNote = note;
                   ++received;
                 });
  };

  std::atomic<int> producersLeft{3};
  std::thread hostA([&] {
    for (int r = 0; r <= kRounds; ++r)
      events.PostParameterValue(r % 2, r / double(kRounds));
    producersLeft.fetch_sub(1);
  });
  std::thread hostB([&] {
    for (int r = 0; r <= kRounds; ++r)
      events.PostParameterValue(2 + r % 2, r / double(kRounds));
    producersLeft.fetch_sub(1);
  });
  std::thread midi([&] {
    for (int n = 0; n < kMidiMsgs; ++n)
      if (events.PostMidiMsg({0, 0x90, static_cast<uint8_t>(n & 127), static_cast<uint8_t>(n >> 7)}))
        accepted.fetch_add(1, std::memory_order_relaxed);
    producersLeft.fetch_sub(1);
  });
  while (producersLeft.load() > 0)
    drain();
  hostA.join();
  hostB.join();
  midi.join();
  drain();

  EXPECT_EQ(received, accepted.load());
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(lastSeen, (std::vector<double>{1., (kRounds - 1) / double(kRounds), 1., (kRounds - 1) / double(kRounds)}));
}

} // namespace
} // namespace ondavel_test
