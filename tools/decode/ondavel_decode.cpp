// ondavel-decode FILE [--out RAW]: decodes an audio file the way the instrument loads a sample,
// prints "rate=<Hz> frames=<N>", and with --out writes the mono result as raw little-endian
// float32. --help prints the usage. Exit status 1 when the file cannot be read as a file, does
// not decode or changes while it is read, with a one-line message; 2 on bad arguments, with a
// line that says what is wrong and the usage.
#include "instrument/sample/OndavelSample.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kit/files/FileSource.h"
#include "kit/files/WholeFile.h"

namespace
{

constexpr int kExitUndecodable = 1;
constexpr int kExitUsage = 2;
constexpr size_t kWriteBlockSamples = 16384;

struct FileCloser
{
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool WriteLittleEndianFloats(const char* path, const std::vector<float>& samples)
{
  File file(std::fopen(path, "wb"));
  if (!file)
    return false;
  if constexpr (std::endian::native == std::endian::little)
  {
    if (std::fwrite(samples.data(), sizeof(float), samples.size(), file.get()) != samples.size())
      return false;
  }
  else
  {
    std::array<unsigned char, kWriteBlockSamples * sizeof(float)> block;
    for (size_t start = 0; start < samples.size(); start += kWriteBlockSamples)
    {
      const size_t count = std::min(kWriteBlockSamples, samples.size() - start);
      for (size_t i = 0; i < count; ++i)
      {
        const uint32_t bits = std::bit_cast<uint32_t>(samples[start + i]);
        for (size_t b = 0; b < sizeof(float); ++b)
          block[i * sizeof(float) + b] = static_cast<unsigned char>(bits >> (8 * b));
      }
      if (std::fwrite(block.data(), sizeof(float), count, file.get()) != count)
        return false;
    }
  }
  return std::fclose(file.release()) == 0;
}

// Decodes the file at `path` into `mono`, read in pieces (no copy of the whole file is held).
// Zero, or the exit status after a one-line message.
int DecodeFile(const char* path, std::vector<float>& mono, double& rate)
{
  kit::files::RegularFile file;
  if (!file.Open(path, SIZE_MAX))
  {
    std::fprintf(stderr, "ondavel-decode: %s\n", file.Error().c_str());
    return kExitUndecodable;
  }
  kit::files::FileSource source(file);
  const bool decoded = OndavelSample::DecodeInPieces(source, mono, rate);
  if (!file.SizeUnchanged())
  {
    std::fprintf(stderr, "ondavel-decode: %s changed while it was read\n", path);
    return kExitUndecodable;
  }
  if (!decoded)
  {
    std::fprintf(stderr, "ondavel-decode: %s is not an audio file this program can decode\n", path);
    return kExitUndecodable;
  }
  return 0;
}

constexpr const char* kUsage =
  "usage: ondavel-decode FILE [--out RAW]\n"
  "       ondavel-decode --help\n"
  "\n"
  "Decodes an audio file (WAV, AIFF, AIFF-C, FLAC, MP3) as the instrument loads a sample, mixed\n"
  "to mono, and prints \"rate=<Hz> frames=<N>\".\n"
  "\n"
  "  --out RAW   also writes the decoded samples as little-endian float32\n"
  "\n"
  "Exit status 1 when the file cannot be read or decoded, 2 on bad arguments.\n";

int BadArguments(const std::string& reason)
{
  std::fprintf(stderr, "ondavel-decode: %s\n%s", reason.c_str(), kUsage);
  return kExitUsage;
}

} // namespace

int main(int argc, char** argv)
{
  const char* input = nullptr;
  const char* output = nullptr;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0)
    {
      std::fputs(kUsage, stdout);
      return 0;
    }
  for (int i = 1; i < argc; ++i)
  {
    if (std::strcmp(argv[i], "--out") == 0)
    {
      if (i + 1 >= argc || output != nullptr)
        return BadArguments(i + 1 >= argc ? "option '--out' needs a value" : "--out given twice");
      output = argv[++i];
    }
    else if (argv[i][0] == '-')
      return BadArguments(std::string("unknown option '") + argv[i] + "'");
    else if (input != nullptr)
      return BadArguments("more than one FILE given");
    else
      input = argv[i];
  }
  if (input == nullptr)
    return BadArguments("no FILE given");

  std::vector<float> mono;
  double rate = 0.0;
  if (const int status = DecodeFile(input, mono, rate); status != 0)
    return status;
  std::printf("rate=%.17g frames=%zu\n", rate, mono.size());
  if (output != nullptr && !WriteLittleEndianFloats(output, mono))
  {
    std::fprintf(stderr, "ondavel-decode: cannot write %s\n", output);
    return kExitUndecodable;
  }
  return 0;
}
