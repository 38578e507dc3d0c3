// What libsndfile is shown of a RIFF, RIFX or RF64 file: the bytes as they are, except that
// every top-level chunk that decoding does not need ("fmt ", "fact", "data", "ds64") reads as a
// "JUNK" chunk of the same size, which libsndfile steps over unparsed. Its parsers of metadata
// chunks (LIST/INFO among them) can loop forever on a malformed chunk; a sample load must not
// hang on one. Other containers (Wave64) are shown unchanged.
#pragma once

#include "kit/codec/SourceStream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kit::codec
{

class RiffChunkFilter
{
public:
  // Walks the chunk headers of the source. May throw std::bad_alloc.
  explicit RiffChunkFilter(ByteSource& source);

  SourceStream& Stream() { return mStream; }
  size_t Read(void* destination, size_t count);
  // True when a read of the source failed, in the walk or later.
  bool Failed() const { return mWalkFailed || mStream.Failed(); }

private:
  SourceStream mStream;
  bool mWalkFailed = false;
  std::vector<uint64_t> mHiddenIds; // offsets of the ids shown as "JUNK", ascending
};

} // namespace kit::codec
