#include "kit/codec/PlainPcmWav.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace kit::codec
{
namespace
{

constexpr size_t kIdBytes = 4;
constexpr size_t kChunkHeaderBytes = 8;
constexpr size_t kFirstChunkOffset = 12;
constexpr size_t kFmtMinBytes = 16;
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kBitsPerSample = 16;
constexpr size_t kBytesPerSample = 2;
// Within these the file is ordinary; libsndfile judges anything beyond them.
constexpr unsigned kMaxChannels = 8;
constexpr uint32_t kMinRate = 1000;
constexpr uint32_t kMaxRate = 768000;
constexpr float kSampleScale = 1.0f / 32768.0f;   // a power of two: exact
constexpr size_t kBlockSamples = 16384;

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
  const unsigned char* samples;
  size_t frames;
};

std::optional<PlainLayout> FindLayout(const unsigned char* data, size_t size)
{
  if (size < kFirstChunkOffset || std::memcmp(data, "RIFF", kIdBytes) != 0 || std::memcmp(data + 8, "WAVE", kIdBytes) != 0)
    return std::nullopt;
  std::optional<PlainLayout> layout;
  size_t offset = kFirstChunkOffset;
  while (offset + kChunkHeaderBytes <= size)
  {
    const unsigned char* chunk = data + offset;
    const uint64_t chunkSize = U32(chunk + kIdBytes);
    const size_t available = size - offset - kChunkHeaderBytes;
    if (chunkSize > available)
      return std::nullopt;
    const unsigned char* body = chunk + kChunkHeaderBytes;
    if (std::memcmp(chunk, "fmt ", kIdBytes) == 0)
    {
      if (layout || chunkSize < kFmtMinBytes)
        return std::nullopt;
      const unsigned channels = U16(body + 2);
      const uint32_t rate = U32(body + 4);
      if (U16(body) != kFormatPcm || U16(body + 14) != kBitsPerSample || channels < 1 || channels > kMaxChannels ||
          rate < kMinRate || rate > kMaxRate || U16(body + 12) != channels * kBytesPerSample)
        return std::nullopt;
      layout = PlainLayout {channels, rate, nullptr, 0};
    }
    else if (std::memcmp(chunk, "data", kIdBytes) == 0)
    {
      if (!layout)
        return std::nullopt;
      layout->samples = body;
      layout->frames = static_cast<size_t>(chunkSize) / (layout->channels * kBytesPerSample);
      return layout->frames > 0 ? layout : std::nullopt;
    }
    offset += kChunkHeaderBytes + static_cast<size_t>(chunkSize) + static_cast<size_t>(chunkSize & 1u);
  }
  return std::nullopt;
}

} // namespace

std::optional<bool> DecodePlainPcm16Wav(const unsigned char* data, size_t size, FrameSink& sink)
{
  if (data == nullptr)
    return std::nullopt;
  const std::optional<PlainLayout> layout = FindLayout(data, size);
  if (!layout)
    return std::nullopt;
  if (!sink.Start({layout->channels, layout->rate, layout->frames}))
    return false;
  const size_t blockFrames = kBlockSamples / layout->channels;
  std::array<float, kBlockSamples> block;
  const unsigned char* bytes = layout->samples;
  for (size_t done = 0; done < layout->frames;)
  {
    const size_t frames = std::min(blockFrames, layout->frames - done);
    const size_t samples = frames * layout->channels;
    for (size_t i = 0; i < samples; ++i)
    {
      int16_t sample;
      if constexpr (std::endian::native == std::endian::little)
        std::memcpy(&sample, bytes + i * kBytesPerSample, sizeof sample);
      else
        sample = static_cast<int16_t>(U16(bytes + i * kBytesPerSample));
      block[i] = static_cast<float>(sample) * kSampleScale;
    }
    if (!sink.TakeFrames(block.data(), frames))
      return false;
    bytes += samples * kBytesPerSample;
    done += frames;
  }
  return true;
}

} // namespace kit::codec
