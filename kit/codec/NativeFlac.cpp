// Native FLAC (no Ogg) through libFLAC's stream decoder, reading from the source. Every bit depth
// libFLAC reads (up to 32) comes out as float: a sample of b bits is divided by 2^(b-1), so the
// smallest value is -1.0 and 16- and 24-bit samples are exact.
#include "kit/codec/Codec.h"
#include "kit/codec/SourceStream.h"

#include <FLAC/stream_decoder.h>

#include <cmath>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

namespace kit::codec
{
namespace
{

struct FlacSession
{
  FlacSession(ByteSource& source, FrameSink& target)
    : stream(source)
    , sink(target)
  {
  }

  SourceStream stream;
  FrameSink& sink;
  unsigned channels = 0;
  bool started = false;
  bool failed = false;
  std::vector<float> block;
};

FlacSession& SessionOf(void* client) { return *static_cast<FlacSession*>(client); }

FLAC__StreamDecoderReadStatus ReadBytes(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* client)
{
  SourceStream& stream = SessionOf(client).stream;
  if (*bytes == 0)
    return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
  *bytes = stream.Read(buffer, *bytes);
  if (stream.Failed())
    return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
  return *bytes == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__bool AtEnd(const FLAC__StreamDecoder*, void* client) { return SessionOf(client).stream.AtEnd(); }

void TakeMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client)
{
  FlacSession& session = SessionOf(client);
  if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO || session.started || session.failed)
    return;
  const FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
  session.channels = info.channels;
  session.started = true;
  session.failed = !session.sink.Start({info.channels, info.sample_rate, info.total_samples});
}

FLAC__StreamDecoderWriteStatus TakeFrame(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                         const FLAC__int32* const buffer[], void* client)
{
  FlacSession& session = SessionOf(client);
  const unsigned channels = frame->header.channels;
  // A frame whose channel count differs from the stream's cannot be folded into one result.
  if (!session.started || session.failed || channels != session.channels)
  {
    session.failed = true;
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  }
  const size_t frames = frame->header.blocksize;
  const double scale = std::ldexp(1.0, 1 - static_cast<int>(frame->header.bits_per_sample));
  try
  {
    session.block.resize(frames * channels);
  }
  catch (const std::bad_alloc&)
  {
    session.failed = true;
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  }
  for (size_t i = 0; i < frames; ++i)
  {
    for (unsigned c = 0; c < channels; ++c)
      session.block[i * channels + c] = static_cast<float>(static_cast<double>(buffer[c][i]) * scale);
  }
  if (!session.sink.TakeFrames(session.block.data(), frames))
  {
    session.failed = true;
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  }
  return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// Damaged frames are skipped by libFLAC itself; the result stands on what decodes.
void NoteError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

struct FlacDecoderDeleter
{
  void operator()(FLAC__StreamDecoder* decoder) const { FLAC__stream_decoder_delete(decoder); }
};

} // namespace

bool DecodeNativeFlac(ByteSource& source, FrameSink& sink)
{
  try
  {
    std::unique_ptr<FLAC__StreamDecoder, FlacDecoderDeleter> decoder(FLAC__stream_decoder_new());
    if (!decoder)
      return false;
    FlacSession session(source, sink);
    if (FLAC__stream_decoder_init_stream(decoder.get(), ReadBytes, nullptr, nullptr, nullptr, AtEnd, TakeFrame,
                                         TakeMetadata, NoteError, &session) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
      return false;
    FLAC__stream_decoder_process_until_end_of_stream(decoder.get());
    const bool ended = FLAC__stream_decoder_get_state(decoder.get()) == FLAC__STREAM_DECODER_END_OF_STREAM;
    FLAC__stream_decoder_finish(decoder.get());
    return ended && session.started && !session.failed && !session.stream.Failed();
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
