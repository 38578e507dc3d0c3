// The common case of the WAV family read without libsndfile: a little-endian RIFF file of
// 16-bit PCM whose "fmt " chunk comes before a "data" chunk that lies wholly inside the file.
// Its samples are converted straight from the file's bytes, s / 32768 exactly as libsndfile
// converts them, so the result is the same bit for bit; any other file is left to libsndfile.
#pragma once

#include "kit/codec/Codec.h"

#include <optional>

namespace kit::codec
{

// Nothing when the file is not of that plain shape (libsndfile then reads it); otherwise the
// result of the decode, as DecodeWavFamily gives it. A failed read of the source is a false.
std::optional<bool> DecodePlainPcm16Wav(ByteSource& source, FrameSink& sink);

} // namespace kit::codec
