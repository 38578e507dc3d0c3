// IByteChunk: a growable run of bytes that states are written into and read back from.
// Numbers are stored little-endian whatever the machine. The size is a 32-bit signed count:
// a chunk never grows to 2^31 bytes or more.
//
// Reading: Get* take a start position and return the position after what they read, or -1
// when the bytes are not all inside the chunk (a negative start position included); the
// destination is then left as it was.
#pragma once

#include "kit/wdl/heapbuf.h"
#include "kit/wdl/wdlstring.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace iplug
{
class IByteChunk
{
public:
  // Appends size bytes; returns the new size, or -1 (nothing appended) when the chunk would
  // reach 2^31 bytes or memory runs out.
  int PutBytes(const void* pSrc, int size);
  // Copies size bytes from startPos into pDst.
  int GetBytes(void* pDst, int size, int startPos) const;

  // One number (integer or floating point), little-endian.
  template <class T>
  int Put(const T* pVal)
  {
    static_assert(std::is_arithmetic_v<T>, "numbers only");
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, pVal, sizeof(T));
    ToLittleEndian(bytes, sizeof(T));
    return PutBytes(bytes, sizeof(T));
  }
  template <class T>
  int Get(T* pVal, int startPos) const
  {
    static_assert(std::is_arithmetic_v<T>, "numbers only");
    unsigned char bytes[sizeof(T)];
    const int endPos = GetBytes(bytes, sizeof(T), startPos);
    if (endPos < 0)
      return -1;
    ToLittleEndian(bytes, sizeof(T));
    std::memcpy(pVal, bytes, sizeof(T));
    return endPos;
  }

  // A text as an int32 byte length followed by its bytes, without a terminating zero.
  int PutStr(const char* str);
  // Reads a text written by PutStr; a negative length counts as a read past the end. The text
  // ends at its first zero byte, if it has one.
  int GetStr(WDL_String& str, int startPos) const;

  // Appends all bytes of another chunk.
  int PutChunk(const IByteChunk& other) { return PutBytes(other.GetData(), other.Size()); }

  // True when size bytes at startPos lie inside the chunk (no overflow for any arguments).
  bool Holds(int startPos, int size) const
  {
    return startPos >= 0 && size >= 0 && startPos <= Size() && size <= Size() - startPos;
  }

  void Clear() { mBytes.Clear(); }
  int Size() const { return mBytes.GetSize(); }
  // Sets the size, new bytes zero; returns the new size, or -1 (no change) when newSize is
  // negative or memory runs out.
  int Resize(int newSize) { return mBytes.Resize(newSize) ? newSize : -1; }
  uint8_t* GetData() { return static_cast<uint8_t*>(mBytes.Get()); }
  const uint8_t* GetData() const { return static_cast<const uint8_t*>(mBytes.Get()); }
  bool IsEqual(const IByteChunk& other) const;

private:
  static void ToLittleEndian(unsigned char* bytes, int size)
  {
    if constexpr (std::endian::native == std::endian::big)
    {
      for (int i = 0; i < size / 2; ++i)
      {
        const unsigned char b = bytes[i];
        bytes[i] = bytes[size - 1 - i];
        bytes[size - 1 - i] = b;
      }
    }
  }

  WDL_HeapBuf mBytes;
};
} // namespace iplug
