// Decoders for the compressed and library-read sample formats: the WAV family (RIFF, RIFX,
// RF64, Wave64), native FLAC and MPEG audio (MP3). Each reads a whole file held in memory and
// hands its audio to a FrameSink a block at a time as interleaved 32-bit floats, channel 0
// first, so the caller can fold each block into its own result without an interleaved copy of
// the whole file. This header is the only one the rest of the program sees; the libraries
// stay behind it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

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

// True when `data` held a stream of the kind and every frame the library could decode went to
// the sink (a damaged tail ends the stream early, as the library reads it); false when the
// data is not such a stream, the library gave up before any format was known, or the sink
// refused. Never throws.
bool DecodeWavFamily(const unsigned char* data, size_t size, FrameSink& sink);

// A file's bytes read in pieces, so a long file need not be in memory whole.
class ByteSource
{
public:
  virtual uint64_t Size() const = 0;
  // Exactly `count` bytes from `offset`; false when they cannot all be read.
  virtual bool ReadAt(void* destination, size_t count, uint64_t offset) = 0;

protected:
  ~ByteSource() = default;
};

// A plain 16-bit PCM RIFF file (the shape DecodeWavFamily reads without libsndfile) read in
// pieces from `source`: nothing when the file is not of that shape, else the result of the
// decode, the same as DecodeWavFamily gives for the same bytes in memory.
std::optional<bool> DecodePlainPcm16Wav(ByteSource& source, FrameSink& sink);
bool DecodeNativeFlac(const unsigned char* data, size_t size, FrameSink& sink);
bool DecodeMpegAudio(const unsigned char* data, size_t size, FrameSink& sink);

} // namespace kit::codec
