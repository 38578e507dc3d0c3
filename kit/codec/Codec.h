// Decoders for the compressed and library-read sample formats: the WAV family (RIFF, RIFX,
// RF64, Wave64), native FLAC and MPEG audio (MP3). Each reads a file from a ByteSource, in
// pieces, so a file on disk is never held in memory whole; the same file held in memory is a
// MemorySource and decodes to the same result. Audio goes to a FrameSink a block at a time as
// interleaved 32-bit floats, channel 0 first, so the caller can fold each block into its own
// result without an interleaved copy of the whole file. This header is the only one the rest
// of the program sees; the libraries stay behind it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kit::codec
{

struct StreamFormat
{
  unsigned channels;
  unsigned sampleRate;
  uint64_t framesHint; // frames the stream claims to hold; 0 when it does not say
};

// Receives one stream. Start comes once, before any frames; a false from either call ends the
// decode, which then fails.
class FrameSink
{
public:
  virtual bool Start(const StreamFormat& format) = 0;
  virtual bool TakeFrames(const float* interleaved, size_t numFrames) = 0;

protected:
  ~FrameSink() = default;
};

// A file's bytes, read at any offset.
class ByteSource
{
public:
  virtual uint64_t Size() const = 0;
  // Exactly `count` bytes from `offset`; false when they cannot all be read (the file shrank,
  // a read failed, or the reader was told to stop). A decode fails on such a read.
  virtual bool ReadAt(void* destination, size_t count, uint64_t offset) = 0;
  // All the bytes, when the source holds them in memory; readers then take pieces in place.
  virtual const unsigned char* Data() const { return nullptr; }

protected:
  ~ByteSource() = default;
};

// Bytes held in memory.
class MemorySource final : public ByteSource
{
public:
  MemorySource(const unsigned char* data, size_t size)
    : mData(data)
    , mSize(data ? size : 0)
  {
  }
  uint64_t Size() const override { return mSize; }
  bool ReadAt(void* destination, size_t count, uint64_t offset) override;
  const unsigned char* Data() const override { return mData; }

private:
  const unsigned char* mData;
  size_t mSize;
};

// Pieces of a source: pointers into its bytes when it holds them in memory, else into one
// reused buffer that a piece is read into (valid until the next piece). A walk over small
// pieces that lie close together reads the source a window at a time, not a piece at a time.
class PieceReader
{
public:
  explicit PieceReader(ByteSource& source)
    : mSource(source)
    , mSize(source.Size())
  {
  }
  uint64_t Size() const { return mSize; }
  // `count` bytes at `offset`; null when they do not all lie inside the source or cannot be
  // read (Failed then tells which). May throw std::bad_alloc.
  const unsigned char* Piece(uint64_t offset, size_t count);
  // True once a read inside the source has failed.
  bool Failed() const { return mFailed; }

private:
  ByteSource& mSource;
  uint64_t mSize;
  bool mFailed = false;
  std::vector<unsigned char> mWindow;
  uint64_t mWindowOffset = 0;
  size_t mWindowBytes = 0; // bytes of mWindow that hold the source from mWindowOffset
};

// True when the source held a stream of the kind and every frame the library could decode
// went to the sink (a damaged tail ends the stream early, as the library reads it); false when
// the data is not such a stream, the library gave up before any format was known, a read of
// the source failed, or the sink refused. Never throws.
bool DecodeWavFamily(ByteSource& source, FrameSink& sink);
bool DecodeNativeFlac(ByteSource& source, FrameSink& sink);
bool DecodeMpegAudio(ByteSource& source, FrameSink& sink);

} // namespace kit::codec
