// Arbitrary bytes as base64 text and as a chunk of length-prefixed texts. Decoding either
// fails or gives bytes that encode back to the very same text (only canonical base64 is
// accepted); reading texts never leaves the chunk.
#include "kit/iplug/IByteChunk.h"
#include "kit/wdl/base64.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const int length = static_cast<int>(size);
  const char* text = reinterpret_cast<const char*>(data);
  std::vector<unsigned char> decoded(static_cast<size_t>(wdl_base64decodedmaxsize(length)));
  const int n = wdl_base64decode(text, length, decoded.data(), static_cast<int>(decoded.size()));
  if (n >= 0)
  {
    std::vector<char> encoded(static_cast<size_t>(wdl_base64encodedsize(n)) + 1);
    if (wdl_base64encode(decoded.data(), encoded.data(), n) != length || std::memcmp(encoded.data(), text, size) != 0)
      std::abort();
  }

  iplug::IByteChunk chunk;
  chunk.PutBytes(data, length);
  WDL_String str;
  for (int pos = 0; pos >= 0 && pos < chunk.Size();)
  {
    const int next = chunk.GetStr(str, pos);
    if (next >= 0 && (next <= pos || next > chunk.Size() || str.GetLength() > next - pos - 4))
      std::abort();
    pos = next;
  }
  return 0;
}
