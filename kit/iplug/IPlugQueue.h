// IPlugQueue: a lock-free queue for one producer thread and one consumer thread, with its
// slots inside the object (no allocation). It has N + 1 slots, so N items can wait; a push
// that finds it full is refused. The producer publishes its write index with a release
// store and the consumer its read index the same way; each reads the other's with acquire.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace iplug
{
template <class T, size_t N>
class IPlugQueue
{
public:
  static constexpr size_t kNumSlots = N + 1;

  // Producer side. False (item dropped) when N items are waiting.
  bool Push(const T& item)
  {
    const size_t writeIdx = mWriteIdx.load(std::memory_order_relaxed);
    const size_t next = Next(writeIdx);
    if (next == mReadIdx.load(std::memory_order_acquire))
      return false;
    mSlots[writeIdx] = item;
    mWriteIdx.store(next, std::memory_order_release);
    return true;
  }

  // Consumer side. False when nothing is waiting.
  bool Pop(T& item)
  {
    const size_t readIdx = mReadIdx.load(std::memory_order_relaxed);
    if (readIdx == mWriteIdx.load(std::memory_order_acquire))
      return false;
    item = mSlots[readIdx];
    mReadIdx.store(Next(readIdx), std::memory_order_release);
    return true;
  }

private:
  static size_t Next(size_t idx) { return (idx + 1) % kNumSlots; }

  std::array<T, kNumSlots> mSlots{};
  std::atomic<size_t> mWriteIdx{0};
  std::atomic<size_t> mReadIdx{0};
};
} // namespace iplug
