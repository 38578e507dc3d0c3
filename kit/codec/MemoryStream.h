// A read-only cursor over a file held in memory: the byte source that the libraries' callback
// interfaces read from, with the seek rules they share (no seeking before the start; seeking
// past the end is allowed and reads nothing there).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kit::codec
{

struct MemoryStream
{
  const unsigned char* data;
  size_t size;
  size_t position = 0;

  size_t Read(void* destination, size_t count)
  {
    const size_t available = position < size ? size - position : 0;
    const size_t taken = count < available ? count : available;
    if (taken > 0)
      std::memcpy(destination, data + position, taken);
    position += taken;
    return taken;
  }

  // Moves to `origin` + `offset` (origin: 0 start, 1 current, 2 end); false leaves the cursor.
  bool Seek(int64_t offset, int origin)
  {
    int64_t base = 0;
    if (origin == kFromCurrent)
      base = static_cast<int64_t>(position);
    else if (origin == kFromEnd)
      base = static_cast<int64_t>(size);
    else if (origin != kFromStart)
      return false;
    // Compared without negating the offset: -INT64_MIN does not exist.
    if ((offset < 0 && offset < -base) || (offset > 0 && offset > INT64_MAX - base))
      return false;
    position = static_cast<size_t>(base + offset);
    return true;
  }

  static constexpr int kFromStart = 0;
  static constexpr int kFromCurrent = 1;
  static constexpr int kFromEnd = 2;
};

} // namespace kit::codec
