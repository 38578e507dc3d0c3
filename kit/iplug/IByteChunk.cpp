#include "kit/iplug/IByteChunk.h"

#include <climits>

namespace iplug
{
int IByteChunk::PutBytes(const void* pSrc, int size)
{
  const int oldSize = Size();
  if (size < 0 || size > INT_MAX - oldSize)
    return -1;
  if (size == 0)
    return oldSize;
  if (!mBytes.Resize(oldSize + size))
    return -1;
  std::memcpy(GetData() + oldSize, pSrc, static_cast<size_t>(size));
  return Size();
}

int IByteChunk::GetBytes(void* pDst, int size, int startPos) const
{
  if (!Holds(startPos, size))
    return -1;
  if (size > 0)
    std::memcpy(pDst, GetData() + startPos, static_cast<size_t>(size));
  return startPos + size;
}

int IByteChunk::PutStr(const char* str)
{
  const size_t length = str ? std::strlen(str) : 0;
  if (length > static_cast<size_t>(INT_MAX))
    return -1;
  const int32_t size = static_cast<int32_t>(length);
  const int oldSize = Size();
  if (Put(&size) < 0)
    return -1;
  if (PutBytes(str, size) < 0)
  {
    Resize(oldSize);
    return -1;
  }
  return Size();
}

int IByteChunk::GetStr(WDL_String& str, int startPos) const
{
  int32_t size = 0;
  const int textPos = Get(&size, startPos);
  if (textPos < 0 || !Holds(textPos, size))
    return -1;
  const char* text = size > 0 ? reinterpret_cast<const char*>(GetData() + textPos) : "";
  const int length = static_cast<int>(strnlen(text, static_cast<size_t>(size)));
  if (length > 0)
    str.Set(text, length);
  else
    str.Set("");
  return textPos + size;
}

bool IByteChunk::IsEqual(const IByteChunk& other) const
{
  return Size() == other.Size() &&
         (Size() == 0 || std::memcmp(GetData(), other.GetData(), static_cast<size_t>(Size())) == 0);
}
} // namespace iplug
