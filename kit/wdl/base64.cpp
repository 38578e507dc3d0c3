#include "kit/wdl/base64.h"

#include <array>

namespace
{
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';
constexpr int kInvalid = -1;
constexpr int kBitsPerChar = 6;
constexpr int kCharMask = 0x3F;
constexpr int kByteMask = 0xFF;

constexpr std::array<int, 256> MakeDecodeTable()
{
  std::array<int, 256> table{};
  for (int& value : table)
    value = kInvalid;
  for (int i = 0; i < 64; ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = i;
  return table;
}

constexpr std::array<int, 256> kDecodeTable = MakeDecodeTable();
} // namespace

int wdl_base64encode(const unsigned char* in, char* out, int len)
{
  int written = 0;
  for (int i = 0; i < len; i += 3)
  {
    const int remaining = len - i;
    const unsigned int group = (static_cast<unsigned int>(in[i]) << 16) |
                               (remaining > 1 ? static_cast<unsigned int>(in[i + 1]) << 8 : 0u) |
                               (remaining > 2 ? static_cast<unsigned int>(in[i + 2]) : 0u);
    out[written++] = kAlphabet[(group >> 18) & kCharMask];
    out[written++] = kAlphabet[(group >> 12) & kCharMask];
    out[written++] = remaining > 1 ? kAlphabet[(group >> 6) & kCharMask] : kPad;
    out[written++] = remaining > 2 ? kAlphabet[group & kCharMask] : kPad;
  }
  out[written] = 0;
  return written;
}

int wdl_base64decode(const char* src, int srcLength, unsigned char* dest, int destSize)
{
  if (srcLength < 0 || srcLength % 4 != 0)
    return -1;
  int written = 0;
  for (int i = 0; i < srcLength; i += 4)
  {
    const bool last = i + 4 == srcLength;
    int padding = 0;
    unsigned int group = 0;
    for (int j = 0; j < 4; ++j)
    {
      const unsigned char c = static_cast<unsigned char>(src[i + j]);
      int value = kDecodeTable[c];
      if (c == kPad && last && j >= 2)
      {
        ++padding;
        value = 0;
      }
      else if (value == kInvalid || padding > 0)
        return -1; // a letter after "=", or outside the alphabet
      group = (group << kBitsPerChar) | static_cast<unsigned int>(value);
    }
    const int bytes = 3 - padding;
    // The bits that the padding leaves over must be zero, or two texts would decode alike.
    if ((padding == 1 && (group & 0xFF) != 0) || (padding == 2 && (group & 0xFFFF) != 0))
      return -1;
    if (written + bytes > destSize)
      return -1;
    dest[written++] = static_cast<unsigned char>((group >> 16) & kByteMask);
    if (bytes > 1)
      dest[written++] = static_cast<unsigned char>((group >> 8) & kByteMask);
    if (bytes > 2)
      dest[written++] = static_cast<unsigned char>(group & kByteMask);
  }
  return written;
}
