// MPEG audio (MP3) through libmpg123, read from the source by a replaced reader. ID3v2 tags are
// skipped unparsed, a stream behind a little junk is found by the library's resync, and the
// encoder's delay and padding are trimmed when the stream says how long it is. A change of rate
// or channel count part-way through ends the stream there: what came before is kept.
#include "kit/codec/Codec.h"
#include "kit/codec/SourceStream.h"

#include <mpg123.h>

#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>

namespace kit::codec
{
namespace
{

struct Mpg123Deleter
{
  void operator()(mpg123_handle* handle) const
  {
    mpg123_close(handle);
    mpg123_delete(handle);
  }
};

SourceStream& StreamOf(void* user) { return *static_cast<SourceStream*>(user); }

ssize_t ReadBytes(void* user, void* destination, size_t count)
{
  return static_cast<ssize_t>(StreamOf(user).Read(destination, count));
}

off_t SeekTo(void* user, off_t offset, int whence)
{
  SourceStream& stream = StreamOf(user);
  if (!stream.Seek(offset, whence))
    return -1;
  return static_cast<off_t>(stream.Position());
}

// Float output at every rate the library decodes, mono or stereo as the stream is.
bool ConfigureFloatOutput(mpg123_handle* handle)
{
  if (mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_FLOAT | MPG123_SKIP_ID3V2, 0.0) != MPG123_OK)
    return false;
  if (mpg123_format_none(handle) != MPG123_OK)
    return false;
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; i < rateCount; ++i)
  {
    if (mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32) != MPG123_OK)
      return false;
  }
  return true;
}

bool ReadAll(mpg123_handle* handle, FrameSink& sink)
{
  bool started = false;
  long streamRate = 0;
  int streamChannels = 0;
  for (;;)
  {
    off_t frameNumber = 0;
    unsigned char* audio = nullptr;
    size_t bytes = 0;
    const int status = mpg123_decode_frame(handle, &frameNumber, &audio, &bytes);
    if (status == MPG123_NEW_FORMAT)
    {
      long rate = 0;
      int channels = 0;
      int encoding = 0;
      if (mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK || encoding != MPG123_ENC_FLOAT_32)
        return started;
      if (started)
      {
        if (rate != streamRate || channels != streamChannels)
          return true;
        continue;
      }
      const off_t length = mpg123_length(handle);
      const StreamFormat format{static_cast<unsigned>(channels), static_cast<unsigned>(rate),
                                length > 0 ? static_cast<uint64_t>(length) : 0};
      if (!sink.Start(format))
        return false;
      started = true;
      streamRate = rate;
      streamChannels = channels;
      continue;
    }
    if (status != MPG123_OK)
      return started; // MPG123_DONE at the end, or an error the library could not resync past
    const size_t frameBytes = static_cast<size_t>(streamChannels) * sizeof(float);
    if (!started || bytes < frameBytes)
      continue;
    if (!sink.TakeFrames(reinterpret_cast<const float*>(audio), bytes / frameBytes))
      return false;
  }
}

} // namespace

bool DecodeMpegAudio(ByteSource& source, FrameSink& sink)
{
  static std::once_flag initialised;
  std::call_once(initialised, [] { mpg123_init(); });
  try
  {
    int error = MPG123_OK;
    std::unique_ptr<mpg123_handle, Mpg123Deleter> handle(mpg123_new(nullptr, &error));
    if (!handle || !ConfigureFloatOutput(handle.get()))
      return false;
    SourceStream stream(source);
    if (mpg123_replace_reader_handle(handle.get(), ReadBytes, SeekTo, nullptr) != MPG123_OK ||
        mpg123_open_handle(handle.get(), &stream) != MPG123_OK)
      return false;
    // A read of the source that failed looks like the end of the file to the library.
    return ReadAll(handle.get(), sink) && !stream.Failed();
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
