// A read cursor over a ByteSource: the byte stream that the libraries' callback interfaces
// read from, with the seek rules they share (no seeking before the start; seeking past the end
// is allowed and reads nothing there). A read that the source cannot give inside its size ends
// the stream and marks it failed, so the decoder can tell a failed read from the end of the
// file: the libraries take both for the end of the stream.
#pragma once

#include "kit/codec/Codec.h"

#include <cstddef>
#include <cstdint>

namespace kit::codec
{

class SourceStream
{
public:
  explicit SourceStream(ByteSource& source)
    : mSource(source)
    , mSize(source.Size())
  {
  }

  // Up to `count` bytes from the cursor on; fewer at the end of the file, none after a failed read.
  size_t Read(void* destination, size_t count);
  // Moves to `origin` + `offset` (origin: 0 start, 1 current, 2 end); false leaves the cursor.
  bool Seek(int64_t offset, int origin);

  uint64_t Size() const { return mSize; }
  uint64_t Position() const { return mPosition; }
  bool AtEnd() const { return mFailed || mPosition >= mSize; }
  bool Failed() const { return mFailed; }

  static constexpr int kFromStart = 0;
  static constexpr int kFromCurrent = 1;
  static constexpr int kFromEnd = 2;

private:
  ByteSource& mSource;
  uint64_t mSize;
  uint64_t mPosition = 0;
  bool mFailed = false;
};

} // namespace kit::codec
