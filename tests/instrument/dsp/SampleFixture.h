// Test and benchmark helper: mono 16-bit PCM WAV bytes built in memory, so that a voice can be
// given a real published sample through OndavelSample::Publish. Values are quantised to
// 1/32768, so 0.5 and other multiples of it survive exactly.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ondavel_test
{

inline void AppendLittleEndian(std::vector<unsigned char>& out, uint32_t value, int numBytes)
{
  for (int i = 0; i < numBytes; ++i)
    out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

inline std::vector<unsigned char> MakeWav16(const std::vector<float>& samples, uint32_t sampleRate)
{
  constexpr uint32_t kBytesPerFrame = 2;
  constexpr uint32_t kFmtChunkSize = 16;
  constexpr uint32_t kPcmFormat = 1;
  constexpr uint32_t kBitsPerSample = 16;
  constexpr double kFullScale = 32768.0;
  constexpr uint32_t kHeaderBytesAfterRiffSize = 36;

  const uint32_t dataBytes = static_cast<uint32_t>(samples.size()) * kBytesPerFrame;
  std::vector<unsigned char> out {'R', 'I', 'F', 'F'};
  AppendLittleEndian(out, kHeaderBytesAfterRiffSize + dataBytes, 4);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  AppendLittleEndian(out, kFmtChunkSize, 4);
  AppendLittleEndian(out, kPcmFormat, 2);
  AppendLittleEndian(out, 1, 2);  // mono
  AppendLittleEndian(out, sampleRate, 4);
  AppendLittleEndian(out, sampleRate * kBytesPerFrame, 4);
  AppendLittleEndian(out, kBytesPerFrame, 2);
  AppendLittleEndian(out, kBitsPerSample, 2);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  AppendLittleEndian(out, dataBytes, 4);
  for (float s : samples)
  {
    const double scaled = std::clamp(std::round(s * kFullScale), -kFullScale, kFullScale - 1.0);
    AppendLittleEndian(out, static_cast<uint32_t>(static_cast<int32_t>(scaled)), 2);
  }
  return out;
}

} // namespace ondavel_test
