// What libsndfile is shown of a RIFF, RIFX or RF64 file: the bytes as they are, except that
// every top-level chunk that decoding does not need ("fmt ", "fact", "data", "ds64") reads as a
// "JUNK" chunk of the same size, which libsndfile steps over unparsed. Its parsers of metadata
// chunks (LIST/INFO among them) can loop forever on a malformed chunk; a sample load must not
// hang on one. Other containers (Wave64) are shown unchanged.
#pragma once

#include "kit/codec/MemoryStream.h"

#include <cstddef>
#include <vector>

namespace kit::codec
{

class RiffChunkFilter
{
public:
  // May throw std::bad_alloc.
  RiffChunkFilter(const unsigned char* data, size_t size);

  MemoryStream& Stream() { return mStream; }
  size_t Read(void* destination, size_t count);

private:
  MemoryStream mStream;
  std::vector<size_t> mHiddenIds; // offsets of the ids shown as "JUNK", ascending
};

} // namespace kit::codec
