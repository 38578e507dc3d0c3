// Small helpers the sample tests share: whole files, float32 references and the mix-down rule
// written out once more, independently of the decoders.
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

} // namespace sample_test
