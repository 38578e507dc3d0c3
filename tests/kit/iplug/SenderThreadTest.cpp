#include "kit/iplug/ISender.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr int kPacketSize = 1024;
using Sender = iplug::ISpectrumSender<1, 4, kPacketSize>;

// Collects the DC level of each spectrum frame: a packet of constant c shows sqrt(2) * c.
class LevelDelegate : public iplug::IEditorDelegate
{
public:
  LevelDelegate()
    : IEditorDelegate(0)
  {
  }
  void SendControlMsgFromDelegate(int, int, int, const void* pData) override
  {
    const auto* packet = static_cast<const Sender::Packet*>(pData);
    mLevels.push_back(std::lround(packet->vals[0][0] / std::sqrt(2.)));
  }
  std::vector<long> mLevels;
};
} // namespace

// The audio thread fills packets numbered 1, 2, 3, ... while the main thread drains them: the
// packets that arrive are whole and in rising order (some may be dropped when the queue is full).
TEST(SenderThreadTest, PacketsCrossThreadsWholeAndInOrder)
{
  constexpr int kPackets = 400;
  constexpr int kBlock = 64;
  auto sender = std::make_unique<Sender>();
  LevelDelegate delegate;
  std::atomic<bool> done{false};

  std::thread audio([&] {
    std::vector<double> block(kBlock);
    double* channel = block.data();
    for (int p = 1; p <= kPackets + 1; ++p)
    {
      for (int start = 0; start < kPacketSize; start += kBlock)
      {
        std::fill(block.begin(), block.end(), static_cast<double>(p));
        sender->ProcessBlock(&channel, kBlock, 0, 1, 0);
      }
      std::this_thread::yield();
    }
    done.store(true, std::memory_order_release);
  });
  while (!done.load(std::memory_order_acquire))
    sender->TransmitData(delegate);
  audio.join();
  sender->TransmitData(delegate);

  ASSERT_FALSE(delegate.mLevels.empty());
  for (size_t i = 1; i < delegate.mLevels.size(); ++i)
    ASSERT_GT(delegate.mLevels[i], delegate.mLevels[i - 1]);
  EXPECT_LE(delegate.mLevels.back(), kPackets);
}
