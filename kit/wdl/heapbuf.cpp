#include "kit/wdl/heapbuf.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace
{
// Growth by half again keeps repeated appends linear without doubling large buffers.
constexpr int kMinCapacity = 64;

int GrownCapacity(int current, int wanted)
{
  long long grown = static_cast<long long>(current) + current / 2;
  if (grown < kMinCapacity)
    grown = kMinCapacity;
  if (grown < wanted)
    grown = wanted;
  if (grown > INT_MAX)
    grown = INT_MAX;
  return static_cast<int>(grown);
}
} // namespace

WDL_HeapBuf::WDL_HeapBuf(const WDL_HeapBuf& other)
{
  if (!Resize(other.mSize))
    throw std::bad_alloc();
  if (mSize > 0)
    std::memcpy(mBuf, other.mBuf, static_cast<size_t>(mSize));
}

WDL_HeapBuf& WDL_HeapBuf::operator=(const WDL_HeapBuf& other)
{
  if (this != &other)
  {
    WDL_HeapBuf copy(other);
    *this = std::move(copy);
  }
  return *this;
}

WDL_HeapBuf::WDL_HeapBuf(WDL_HeapBuf&& other) noexcept
  : mBuf(std::exchange(other.mBuf, nullptr))
  , mSize(std::exchange(other.mSize, 0))
  , mCapacity(std::exchange(other.mCapacity, 0))
{
}

WDL_HeapBuf& WDL_HeapBuf::operator=(WDL_HeapBuf&& other) noexcept
{
  if (this != &other)
  {
    std::free(mBuf);
    mBuf = std::exchange(other.mBuf, nullptr);
    mSize = std::exchange(other.mSize, 0);
    mCapacity = std::exchange(other.mCapacity, 0);
  }
  return *this;
}

WDL_HeapBuf::~WDL_HeapBuf() { std::free(mBuf); }

bool WDL_HeapBuf::Resize(int newSize)
{
  if (newSize < 0)
    return false;
  if (newSize > mCapacity)
  {
    const int capacity = GrownCapacity(mCapacity, newSize);
    void* grown = std::realloc(mBuf, static_cast<size_t>(capacity));
    if (!grown)
      return false;
    mBuf = grown;
    mCapacity = capacity;
  }
  if (newSize > mSize)
    std::memset(static_cast<char*>(mBuf) + mSize, 0, static_cast<size_t>(newSize - mSize));
  mSize = newSize;
  return true;
}

void WDL_HeapBuf::Clear()
{
  std::free(mBuf);
  mBuf = nullptr;
  mSize = 0;
  mCapacity = 0;
}
