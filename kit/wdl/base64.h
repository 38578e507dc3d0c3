// Base64 of RFC 4648: the standard alphabet, the last group filled up with "=". Byte
// payloads travel to and from the page in this form.
#pragma once

// Number of characters that n bytes encode to: 4 * ceil(n / 3). n must be 0 or more.
constexpr int wdl_base64encodedsize(int n) { return (n + 2) / 3 * 4; }

// Largest number of bytes that srcLength characters can decode to.
constexpr int wdl_base64decodedmaxsize(int srcLength) { return srcLength / 4 * 3; }

// Writes the encoding of len bytes of in to out, followed by a zero byte: out must hold
// wdl_base64encodedsize(len) + 1 characters. Returns the number of characters written
// before the zero.
int wdl_base64encode(const unsigned char* in, char* out, int len);

// Decodes srcLength characters of src into dest, which holds destSize bytes. Returns the
// number of bytes written, or -1 when src is not canonical base64 (a length that is not a
// multiple of 4, a character outside the alphabet, "=" anywhere but in the last one or two
// places, bits left over in the last character) or when dest is too small.
int wdl_base64decode(const char* src, int srcLength, unsigned char* dest, int destSize);
