// Reading sources: bytes in memory, pieces through a reused window, and the cursor the
// libraries read through.
#include "kit/codec/Codec.h"
#include "kit/codec/SourceStream.h"

#include <algorithm>
#include <cstring>

namespace kit::codec
{
namespace
{
// A walk over chunk headers reads this much of the file at a time.
constexpr size_t kWindowBytes = 64 * 1024;
} // namespace

bool MemorySource::ReadAt(void* destination, size_t count, uint64_t offset)
{
  if (count > mSize || offset > mSize - count)
    return false;
  if (count > 0)
    std::memcpy(destination, mData + offset, count);
  return true;
}

const unsigned char* PieceReader::Piece(uint64_t offset, size_t count)
{
  if (count > mSize || offset > mSize - count)
    return nullptr;
  if (const unsigned char* data = mSource.Data())
    return data + offset;
  if (offset >= mWindowOffset && count <= mWindowBytes && offset - mWindowOffset <= mWindowBytes - count)
    return mWindow.data() + (offset - mWindowOffset);
  const size_t bytes = static_cast<size_t>(std::max<uint64_t>(count, std::min<uint64_t>(kWindowBytes, mSize - offset)));
  if (mWindow.size() < bytes)
    mWindow.resize(bytes);
  mWindowBytes = 0;
  if (!mSource.ReadAt(mWindow.data(), bytes, offset))
  {
    mFailed = true;
    return nullptr;
  }
  mWindowOffset = offset;
  mWindowBytes = bytes;
  return mWindow.data();
}

size_t SourceStream::Read(void* destination, size_t count)
{
  if (mFailed || mPosition >= mSize)
    return 0;
  const size_t taken = static_cast<size_t>(std::min<uint64_t>(count, mSize - mPosition));
  if (taken > 0 && !mSource.ReadAt(destination, taken, mPosition))
  {
    mFailed = true;
    return 0;
  }
  mPosition += taken;
  return taken;
}

bool SourceStream::Seek(int64_t offset, int origin)
{
  int64_t base = 0;
  if (origin == kFromCurrent)
    base = static_cast<int64_t>(mPosition);
  else if (origin == kFromEnd)
    base = static_cast<int64_t>(mSize);
  else if (origin != kFromStart)
    return false;
  // Compared without negating the offset: -INT64_MIN does not exist.
  if ((offset < 0 && offset < -base) || (offset > 0 && offset > INT64_MAX - base))
    return false;
  mPosition = static_cast<uint64_t>(base + offset);
  return true;
}

} // namespace kit::codec
