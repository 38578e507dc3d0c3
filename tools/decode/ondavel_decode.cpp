// ondavel-decode FILE [--out RAW]: decodes an audio file the way the instrument loads a sample,
// prints "rate=<Hz> frames=<N>", and with --out writes the mono result as raw little-endian
// float32. Exit status 1 when the file does not decode, 2 on bad arguments.
#include "instrument/sample/OndavelSample.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/mman.h>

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

// The whole file, mapped read-only and faulted in at once; closes itself.
class MappedFile
{
public:
  explicit MappedFile(const char* path)
  {
    kit::files::RegularFile file;
    if (!file.Open(path, SIZE_MAX))
    {
      mError = file.Error();
      return;
    }
    mSize = static_cast<size_t>(file.Size());
    mReadable = true;
    if (mSize > 0)
    {
      void* mapped = mmap(nullptr, mSize, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.Descriptor(), 0);
      mReadable = mapped != MAP_FAILED;
      mData = mReadable ? static_cast<const unsigned char*>(mapped) : nullptr;
      if (!mReadable)
        mError = std::string("cannot read '") + path + "': " + std::strerror(errno);
    }
  }
  ~MappedFile()
  {
    if (mData != nullptr)
      munmap(const_cast<unsigned char*>(mData), mSize);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  bool Readable() const { return mReadable; }
  const std::string& Error() const { return mError; }
  const unsigned char* Data() const { return mData; }
  size_t Size() const { return mSize; }

private:
  const unsigned char* mData = nullptr;
  size_t mSize = 0;
  bool mReadable = false;
  std::string mError;
};

bool WriteLittleEndianFloats(const char* path, const std::vector<float>& samples)
{
  File file(std::fopen(path, "wb"));
  if (!file)
    return false;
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
  return std::fclose(file.release()) == 0;
}

int Usage()
{
  std::fprintf(stderr, "usage: ondavel-decode FILE [--out RAW]\n");
  return kExitUsage;
}

} // namespace

int main(int argc, char** argv)
{
  const char* input = nullptr;
  const char* output = nullptr;
  for (int i = 1; i < argc; ++i)
  {
    if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc && output == nullptr)
      output = argv[++i];
    else if (argv[i][0] != '-' && input == nullptr)
      input = argv[i];
    else
      return Usage();
  }
  if (input == nullptr)
    return Usage();

  std::vector<float> mono;
  double rate = 0.0;
  {
    const MappedFile file(input);
    if (!file.Readable())
    {
      std::fprintf(stderr, "ondavel-decode: %s\n", file.Error().c_str());
      return kExitUndecodable;
    }
    if (!OndavelSample::Decode(file.Data(), file.Size(), mono, rate))
    {
      std::fprintf(stderr, "ondavel-decode: %s is not an audio file this program can decode\n", input);
      return kExitUndecodable;
    }
  }
  std::printf("rate=%.17g frames=%zu\n", rate, mono.size());
  if (output != nullptr && !WriteLittleEndianFloats(output, mono))
  {
    std::fprintf(stderr, "ondavel-decode: cannot write %s\n", output);
    return kExitUndecodable;
  }
  return 0;
}
