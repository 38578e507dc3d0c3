// The WAV family through libsndfile: RIFF, RIFX, RF64 and Wave64 containers, read from the
// source by virtual I/O (plain 16-bit PCM RIFF files are read directly, see PlainPcmWav.h). Other
// containers libsndfile knows (AIFF, AU, CAF, ...) are refused, both by their first bytes and
// by the type libsndfile reports. Samples come as float from libsndfile itself: an integer
// sample of b bits is divided by 2^(b-1), a power of two, so 8- to 24-bit samples are exact;
// float samples pass as they are and doubles are rounded to float.
#include "kit/codec/Codec.h"
#include "kit/codec/PlainPcmWav.h"
#include "kit/codec/RiffChunkFilter.h"

#include <sndfile.h>

#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <new>
#include <stdexcept>
#include <vector>

namespace kit::codec
{
namespace
{

constexpr size_t kBlockSamples = 16384;
constexpr size_t kMagicBytes = 12;

bool HasWavFamilyMagic(ByteSource& source)
{
  std::array<unsigned char, kMagicBytes> data;
  if (source.Size() < kMagicBytes || !source.ReadAt(data.data(), kMagicBytes, 0))
    return false;
  auto is = [&data](size_t at, const char* text) { return std::memcmp(data.data() + at, text, 4) == 0; };
  if ((is(0, "RIFF") || is(0, "RIFX") || is(0, "RF64")) && is(8, "WAVE"))
    return true;
  return is(0, "riff"); // Wave64: the first bytes of its "riff" chunk identifier
}

bool IsWavFamilyType(int format)
{
  switch (format & SF_FORMAT_TYPEMASK)
  {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64:
    case SF_FORMAT_W64: return true;
    default: return false;
  }
}

RiffChunkFilter& FilterOf(void* user) { return *static_cast<RiffChunkFilter*>(user); }

SF_VIRTUAL_IO MemoryIo()
{
  SF_VIRTUAL_IO io{};
  io.get_filelen = [](void* user) -> sf_count_t { return static_cast<sf_count_t>(FilterOf(user).Stream().Size()); };
  io.seek = [](sf_count_t offset, int whence, void* user) -> sf_count_t {
    SourceStream& stream = FilterOf(user).Stream();
    if (!stream.Seek(offset, whence))
      return -1;
    return static_cast<sf_count_t>(stream.Position());
  };
  io.read = [](void* destination, sf_count_t count, void* user) -> sf_count_t {
    if (count <= 0)
      return 0;
    return static_cast<sf_count_t>(FilterOf(user).Read(destination, static_cast<size_t>(count)));
  };
  io.write = [](const void*, sf_count_t, void*) -> sf_count_t { return 0; };
  io.tell = [](void* user) -> sf_count_t { return static_cast<sf_count_t>(FilterOf(user).Stream().Position()); };
  return io;
}

struct SndfileCloser
{
  void operator()(SNDFILE* file) const { sf_close(file); }
};

bool ReadAll(SNDFILE* file, const SF_INFO& info, FrameSink& sink)
{
  const size_t channels = static_cast<size_t>(info.channels);
  const size_t blockFrames = channels < kBlockSamples ? kBlockSamples / channels : 1;
  std::vector<float> block(blockFrames * channels);
  for (;;)
  {
    const sf_count_t got = sf_readf_float(file, block.data(), static_cast<sf_count_t>(blockFrames));
    if (got <= 0)
      return true;
    if (!sink.TakeFrames(block.data(), static_cast<size_t>(got)))
      return false;
  }
}

} // namespace

bool DecodeWavFamily(ByteSource& source, FrameSink& sink)
{
  if (!HasWavFamilyMagic(source))
    return false;
  if (const std::optional<bool> plain = DecodePlainPcm16Wav(source, sink))
    return *plain;
  try
  {
    RiffChunkFilter filtered(source);
    if (filtered.Failed())
      return false;
    SF_VIRTUAL_IO io = MemoryIo();
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open_virtual(&io, SFM_READ, &info, &filtered));
    if (!file || !IsWavFamilyType(info.format) || info.channels <= 0 || info.samplerate <= 0)
      return false;
    const StreamFormat format{static_cast<unsigned>(info.channels), static_cast<unsigned>(info.samplerate),
                              info.frames > 0 ? static_cast<uint64_t>(info.frames) : 0};
    // A read of the source that failed looks like the end of the file to libsndfile.
    return sink.Start(format) && ReadAll(file.get(), info, sink) && !filtered.Failed();
  }
  catch (const std::bad_alloc&)
  {
    return false;
  }
  catch (const std::length_error&)
  {
    return false;
  }
}

} // namespace kit::codec
