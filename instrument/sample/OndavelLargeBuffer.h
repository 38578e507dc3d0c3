// Room for a large decoded result, asked for before the first sample is written: the storage
// is reserved whole and, when big enough, the kernel is asked to back it with huge pages. A
// ten-minute file otherwise costs tens of thousands of small page faults, which on virtual
// machines take longer than the decoding itself. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include <sys/mman.h>

namespace ondavel_sample
{

constexpr size_t kHugePageBytes = size_t{2} << 20;
constexpr size_t kMinAdvisedBytes = 2 * kHugePageBytes;

// False when the storage cannot be had; `samples` is then unchanged.
inline bool ReserveSamples(std::vector<float>& samples, size_t count) noexcept
{
  try
  {
    samples.reserve(count);
  }
  catch (const std::bad_alloc&)
  {
    return false;
  }
  const size_t bytes = samples.capacity() * sizeof(float);
  if (bytes < kMinAdvisedBytes)
    return true;
  // Only whole huge pages inside the block are advised; the advice is a hint and may be refused.
  const uintptr_t begin = reinterpret_cast<uintptr_t>(samples.data());
  const uintptr_t first = (begin + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  const uintptr_t last = (begin + bytes) & ~(kHugePageBytes - 1);
  if (last > first)
    madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  return true;
}

} // namespace ondavel_sample
