// Small helpers the sample tests share: whole files, float32 references, in-memory WAV files
// and the mix-down rule written out once more, independently of the decoders.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace sample_test
{

inline std::vector<unsigned char> ReadFileBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<float> ReadFloat32(const std::string& path)
{
  const std::vector<unsigned char> bytes = ReadFileBytes(path);
  std::vector<float> values(bytes.size() / sizeof(float));
  std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
  return values;
}

// Double accumulator in channel order, divided by the channel count, rounded to float.
inline std::vector<float> MixToMono(const std::vector<float>& interleaved, unsigned channels)
{
  std::vector<float> mono(interleaved.size() / channels);
  for (size_t f = 0; f < mono.size(); ++f)
  {
    double sum = 0.0;
    for (unsigned c = 0; c < channels; ++c)
      sum += static_cast<double>(interleaved[f * channels + c]);
    mono[f] = static_cast<float>(sum / channels);
  }
  return mono;
}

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

// A canonical IEEE-float WAV file: fmt chunk of 16 bytes, then the data chunk.
inline std::vector<unsigned char> MakeFloatWav(unsigned channels, unsigned rate, const std::vector<float>& interleaved)
{
  constexpr unsigned kFloatFormatTag = 3;
  const uint32_t dataBytes = static_cast<uint32_t>(interleaved.size() * sizeof(float));
  std::vector<unsigned char> bytes;
  AppendTag(bytes, "RIFF");
  AppendLittleEndian(bytes, 36 + dataBytes, 4);
  AppendTag(bytes, "WAVE");
  AppendTag(bytes, "fmt ");
  AppendLittleEndian(bytes, 16, 4);
  AppendLittleEndian(bytes, kFloatFormatTag, 2);
  AppendLittleEndian(bytes, channels, 2);
  AppendLittleEndian(bytes, rate, 4);
  AppendLittleEndian(bytes, uint64_t {rate} * channels * sizeof(float), 4);
  AppendLittleEndian(bytes, channels * sizeof(float), 2);
  AppendLittleEndian(bytes, 32, 2);
  AppendTag(bytes, "data");
  AppendLittleEndian(bytes, dataBytes, 4);
  const size_t start = bytes.size();
  bytes.resize(start + dataBytes);
  if (dataBytes > 0)
    std::memcpy(bytes.data() + start, interleaved.data(), dataBytes);
  return bytes;
}

} // namespace sample_test
