// WDL_String: the UTF-8 text type of the plug-in layer and the instrument. Lengths and limits
// count bytes. The text always ends in a zero byte, so Get() can go straight to C functions.
// A text that cannot grow (no memory) keeps its previous contents.
#pragma once

#include "kit/wdl/heapbuf.h"

class WDL_String
{
public:
  WDL_String() = default;
  explicit WDL_String(const char* str, int maxLength = 0) { Set(str, maxLength); }

  // Replaces the text by str; with maxLength > 0 by at most its first maxLength bytes.
  // A null str gives the empty text.
  void Set(const char* str, int maxLength = 0);
  // Appends str; with maxLength > 0 at most its first maxLength bytes.
  void Append(const char* str, int maxLength = 0);

  // printf-style formatting of at most maxLength bytes; a longer result is cut there, and a
  // maxLength below 1 gives nothing.
  void SetFormatted(int maxLength, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void AppendFormatted(int maxLength, const char* format, ...) __attribute__((format(printf, 3, 4)));

  // Cuts the text to its first newLength bytes (no effect when it is not longer).
  void SetLen(int newLength);

  const char* Get() const;
  char* Get();
  int GetLength() const;

private:
  // Makes room for length bytes plus the final zero and writes that zero; false without memory.
  bool Reserve(int length);

  WDL_HeapBuf mBuf;
};
