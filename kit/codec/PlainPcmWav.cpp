#include "kit/codec/PlainPcmWav.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

namespace kit::codec
{
namespace
{

constexpr size_t kIdBytes = 4;
constexpr size_t kChunkHeaderBytes = 8;
constexpr uint64_t kFirstChunkOffset = 12;
constexpr size_t kFmtMinBytes = 16;
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kBitsPerSample = 16;
constexpr size_t kBytesPerSample = 2;
// Within these the file is ordinary; libsndfile judges anything beyond them.
constexpr unsigned kMaxChannels = 8;
constexpr uint32_t kMinRate = 1000;
constexpr uint32_t kMaxRate = 768000;
constexpr float kSampleScale = 1.0f / 32768.0f; // a power of two: exact
constexpr size_t kBlockSamples = 4096;          // 16 KB of floats: the block stays in the first-level cache
constexpr size_t kPieceSamples = 65536;         // read from a source 128 KB at a time

uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const unsigned char* p)
{
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

struct PlainLayout
{
  unsigned channels;
  uint32_t rate;
  uint64_t samplesOffset;
  size_t frames;
};

std::optional<PlainLayout> FindLayout(PieceReader& pieces)
{
  const uint64_t size = pieces.Size();
  const unsigned char* header = pieces.Piece(0, kFirstChunkOffset);
  if (!header || std::memcmp(header, "RIFF", kIdBytes) != 0 || std::memcmp(header + 8, "WAVE", kIdBytes) != 0)
    return std::nullopt;
  std::optional<PlainLayout> layout;
  uint64_t offset = kFirstChunkOffset;
  while (offset + kChunkHeaderBytes <= size)
  {
    const unsigned char* chunk = pieces.Piece(offset, kChunkHeaderBytes);
    if (!chunk)
      return std::nullopt;
    const bool isFmt = std::memcmp(chunk, "fmt ", kIdBytes) == 0;
    const bool isData = std::memcmp(chunk, "data", kIdBytes) == 0;
    const uint64_t chunkSize = U32(chunk + kIdBytes);
    const uint64_t body = offset + kChunkHeaderBytes;
    if (chunkSize > size - body)
      return std::nullopt;
    if (isFmt)
    {
      const unsigned char* fmt = chunkSize >= kFmtMinBytes ? pieces.Piece(body, kFmtMinBytes) : nullptr;
      if (layout || !fmt)
        return std::nullopt;
      const unsigned channels = U16(fmt + 2);
      const uint32_t rate = U32(fmt + 4);
      if (U16(fmt) != kFormatPcm || U16(fmt + 14) != kBitsPerSample || channels < 1 || channels > kMaxChannels ||
          rate < kMinRate || rate > kMaxRate || U16(fmt + 12) != channels * kBytesPerSample)
        return std::nullopt;
      layout = PlainLayout{channels, rate, 0, 0};
    }
    else if (isData)
    {
      if (!layout)
        return std::nullopt;
      layout->samplesOffset = body;
      layout->frames = static_cast<size_t>(chunkSize / (layout->channels * kBytesPerSample));
      return layout->frames > 0 ? layout : std::nullopt;
    }
    offset = body + chunkSize + (chunkSize & 1u);
  }
  return std::nullopt;
}

void ConvertSamples(const unsigned char* bytes, size_t samples, float* out)
{
  for (size_t i = 0; i < samples; ++i)
  {
    int16_t sample;
    if constexpr (std::endian::native == std::endian::little)
      std::memcpy(&sample, bytes + i * kBytesPerSample, sizeof sample);
    else
      sample = static_cast<int16_t>(U16(bytes + i * kBytesPerSample));
    out[i] = static_cast<float>(sample) * kSampleScale;
  }
}

std::optional<bool> Decode(PieceReader& pieces, FrameSink& sink)
{
  const std::optional<PlainLayout> layout = FindLayout(pieces);
  if (pieces.Failed())
    return false;
  if (!layout)
    return std::nullopt;
  if (!sink.Start({layout->channels, layout->rate, layout->frames}))
    return false;
  const size_t frameBytes = layout->channels * kBytesPerSample;
  const size_t blockFrames = kBlockSamples / layout->channels;
  const size_t pieceFrames = kPieceSamples / layout->channels / blockFrames * blockFrames;
  std::array<float, kBlockSamples> block;
  for (size_t done = 0; done < layout->frames;)
  {
    const size_t frames = std::min(pieceFrames, layout->frames - done);
    const unsigned char* piece = pieces.Piece(layout->samplesOffset + done * frameBytes, frames * frameBytes);
    if (!piece)
      return false;
    for (size_t first = 0; first < frames; first += blockFrames)
    {
      const size_t count = std::min(blockFrames, frames - first);
      ConvertSamples(piece + first * frameBytes, count * layout->channels, block.data());
      if (!sink.TakeFrames(block.data(), count))
        return false;
    }
    done += frames;
  }
  return true;
}

} // namespace

std::optional<bool> DecodePlainPcm16Wav(ByteSource& source, FrameSink& sink)
{
  try
  {
    PieceReader pieces(source);
    return Decode(pieces, sink);
  }
  catch (const std::bad_alloc&)
  {
    return false;
  }
}

} // namespace kit::codec
