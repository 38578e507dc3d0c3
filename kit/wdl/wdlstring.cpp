#include "kit/wdl/wdlstring.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

namespace
{
// Length of str limited to maxLength bytes when maxLength > 0.
int LimitedLength(const char* str, int maxLength)
{
  if (maxLength > 0)
    return static_cast<int>(strnlen(str, static_cast<size_t>(maxLength)));
  const size_t length = std::strlen(str);
  return length > static_cast<size_t>(INT_MAX - 1) ? -1 : static_cast<int>(length);
}

char gEmpty[1] = {0};
} // namespace

bool WDL_String::Reserve(int length)
{
  if (length < 0 || length == INT_MAX || !mBuf.Resize(length + 1))
    return false;
  static_cast<char*>(mBuf.Get())[length] = 0;
  return true;
}

void WDL_String::Set(const char* str, int maxLength)
{
  if (!str)
  {
    SetLen(0);
    return;
  }
  const int length = LimitedLength(str, maxLength);
  if (length < 0)
    return;
  // Copy through a separate buffer, so that a str inside this text (or a failed grow) leaves
  // the text intact.
  WDL_HeapBuf copy;
  if (!copy.Resize(length + 1))
    return;
  std::memcpy(copy.Get(), str, static_cast<size_t>(length));
  static_cast<char*>(copy.Get())[length] = 0;
  mBuf = std::move(copy);
}

void WDL_String::Append(const char* str, int maxLength)
{
  if (!str)
    return;
  const int length = LimitedLength(str, maxLength);
  const int oldLength = GetLength();
  if (length <= 0 || length > INT_MAX - 1 - oldLength)
    return;
  // str may point into this text: measure first, then copy after the grow through an offset.
  const char* base = Get();
  const bool inside = str >= base && str <= base + oldLength;
  const long offset = inside ? str - base : 0;
  if (!Reserve(oldLength + length))
    return;
  const char* source = inside ? Get() + offset : str;
  std::memmove(Get() + oldLength, source, static_cast<size_t>(length));
}

void WDL_String::SetFormatted(int maxLength, const char* format, ...)
{
  SetLen(0);
  if (maxLength < 1 || !Reserve(maxLength))
    return;
  va_list args;
  va_start(args, format);
  vsnprintf(Get(), static_cast<size_t>(maxLength) + 1, format, args);
  va_end(args);
  SetLen(static_cast<int>(std::strlen(Get())));
}

void WDL_String::AppendFormatted(int maxLength, const char* format, ...)
{
  const int oldLength = GetLength();
  if (maxLength < 1 || maxLength > INT_MAX - 1 - oldLength || !Reserve(oldLength + maxLength))
    return;
  va_list args;
  va_start(args, format);
  vsnprintf(Get() + oldLength, static_cast<size_t>(maxLength) + 1, format, args);
  va_end(args);
  SetLen(oldLength + static_cast<int>(std::strlen(Get() + oldLength)));
}

void WDL_String::SetLen(int newLength)
{
  if (newLength < 0)
    newLength = 0;
  if (newLength >= GetLength())
    return;
  // Shrinking cannot fail: the storage stays, only the size and the final zero move.
  mBuf.Resize(newLength + 1);
  static_cast<char*>(mBuf.Get())[newLength] = 0;
}

const char* WDL_String::Get() const { return mBuf.GetSize() > 0 ? static_cast<const char*>(mBuf.Get()) : gEmpty; }

char* WDL_String::Get() { return mBuf.GetSize() > 0 ? static_cast<char*>(mBuf.Get()) : gEmpty; }

int WDL_String::GetLength() const { return mBuf.GetSize() > 0 ? mBuf.GetSize() - 1 : 0; }
