// WAV files built in memory for tests and benchmarks: 16-bit PCM or 32-bit IEEE float, any
// channel count, with the canonical 16-byte fmt chunk. PCM values are quantised to 1/32768 and
// clamped, so 0.5 and other multiples of 1/32768 survive exactly.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace test_support
{

enum class WavFormat
{
  Pcm16,
  Float32
};

inline void AppendLittleEndian(std::vector<unsigned char>& bytes, uint64_t value, unsigned count)
{
  for (unsigned i = 0; i < count; ++i)
    bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

inline void AppendTag(std::vector<unsigned char>& bytes, const char* tag)
{
  for (int i = 0; i < 4; ++i)
    bytes.push_back(static_cast<unsigned char>(tag[i]));
}

inline std::vector<unsigned char> MakeWav(WavFormat format, unsigned channels, unsigned rate,
                                          const std::vector<float>& interleaved)
{
  constexpr unsigned kPcmFormatTag = 1;
  constexpr unsigned kFloatFormatTag = 3;
  constexpr double kFullScale = 32768.0;
  const bool pcm = format == WavFormat::Pcm16;
  const unsigned bytesPerSample = pcm ? 2 : 4;
  const uint32_t dataBytes = static_cast<uint32_t>(interleaved.size() * bytesPerSample);

  std::vector<unsigned char> bytes;
  AppendTag(bytes, "RIFF");
  AppendLittleEndian(bytes, 36 + dataBytes, 4);
  AppendTag(bytes, "WAVE");
  AppendTag(bytes, "fmt ");
  AppendLittleEndian(bytes, 16, 4);
  AppendLittleEndian(bytes, pcm ? kPcmFormatTag : kFloatFormatTag, 2);
  AppendLittleEndian(bytes, channels, 2);
  AppendLittleEndian(bytes, rate, 4);
  AppendLittleEndian(bytes, uint64_t{rate} * channels * bytesPerSample, 4);
  AppendLittleEndian(bytes, channels * bytesPerSample, 2);
  AppendLittleEndian(bytes, 8 * bytesPerSample, 2);
  AppendTag(bytes, "data");
  AppendLittleEndian(bytes, dataBytes, 4);
  for (float s : interleaved)
  {
    if (pcm)
    {
      const double scaled = std::clamp(std::round(s * kFullScale), -kFullScale, kFullScale - 1.0);
      AppendLittleEndian(bytes, static_cast<uint16_t>(static_cast<int16_t>(scaled)), 2);
    }
    else
    {
      uint32_t bits;
      std::memcpy(&bits, &s, sizeof bits);
      AppendLittleEndian(bytes, bits, 4);
    }
  }
  return bytes;
}

} // namespace test_support
