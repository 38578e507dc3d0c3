// ondavel-render --rate R --block B --frames N [--param INDEX=VALUE]... [--change FRAME:WHAT]...
//                [--sample FILE] [--state FILE] (--out RAW | --wav FILE)
// ondavel-render --help
//
// Runs the instrument headless, as a wrapper would: made through MakePlug, defaults applied,
// OnReset at R, the state file restored, the sample published, each --param set as the page
// sets it (the parameter's constraint, then OnParamChange); then N frames in blocks of B, the
// last one shorter. A --change applies before the block that starts at FRAME: INDEX=VALUE,
// rate=HZ (OnReset at the new rate), sample=FILE, outputs=K (connected output channels).
// --out writes raw little-endian float64, L and R interleaved; --wav a 32-bit float WAV file.
// --help prints the usage, with every parameter's index, name, range and unit. Exit status 2 with
// a one-line message on bad arguments (followed by the usage) or unreadable inputs, 1 when the
// output cannot be written.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "instrument/Ondavel.h"
#include "instrument/OndavelFiles.h"
#include "kit/files/WholeFile.h"
#include "kit/iplug/HeadlessHost.h"
#include "tools/render/RenderArgs.h"

namespace
{
constexpr int kExitWriteFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kChannels = 2;

constexpr uint16_t kWaveFormatIEEEFloat = 3;
constexpr uint32_t kWavFloatBytes = 4;
constexpr uint32_t kFmtChunkBytes = 18; // with a zero extension size, as non-PCM formats want
constexpr uint32_t kFactChunkBytes = 4;
constexpr uint32_t kWavHeaderBytes = 12 + (8 + kFmtChunkBytes) + (8 + kFactChunkBytes) + 8;

struct FileCloser
{
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

int Fail(int status, const std::string& message)
{
  std::fprintf(stderr, "ondavel-render: %s\n", message.c_str());
  return status;
}

template <typename T>
void PutLE(std::vector<unsigned char>& out, T value)
{
  using Bits = std::conditional_t<sizeof(T) == 8, uint64_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint16_t>>;
  const Bits bits = std::bit_cast<Bits>(value);
  for (size_t b = 0; b < sizeof(T); ++b)
    out.push_back(static_cast<unsigned char>(bits >> (8 * b)));
}

std::vector<unsigned char> WavHeader(double rate, int64_t frames)
{
  const uint32_t sampleRate = static_cast<uint32_t>(std::lround(rate));
  const uint32_t dataBytes = static_cast<uint32_t>(frames) * kChannels * kWavFloatBytes;
  std::vector<unsigned char> h;
  auto tag = [&h](const char* t) { h.insert(h.end(), t, t + 4); };
  tag("RIFF");
  PutLE<uint32_t>(h, kWavHeaderBytes - 8 + dataBytes);
  tag("WAVE");
  tag("fmt ");
  PutLE<uint32_t>(h, kFmtChunkBytes);
  PutLE<uint16_t>(h, kWaveFormatIEEEFloat);
  PutLE<uint16_t>(h, kChannels);
  PutLE<uint32_t>(h, sampleRate);
  PutLE<uint32_t>(h, sampleRate * kChannels * kWavFloatBytes);
  PutLE<uint16_t>(h, kChannels * kWavFloatBytes);
  PutLE<uint16_t>(h, 8 * kWavFloatBytes);
  PutLE<uint16_t>(h, 0);
  tag("fact");
  PutLE<uint32_t>(h, kFactChunkBytes);
  PutLE<uint32_t>(h, static_cast<uint32_t>(frames));
  tag("data");
  PutLE<uint32_t>(h, dataBytes);
  return h;
}

// The whole file, read as the instrument reads files; `error` says why not.
bool ReadFileBytes(const std::string& path, std::string& bytes, std::string& error)
{
  if (!kit::files::ReadWholeFile(path.c_str(), kOndavelMaxFileBytes, bytes, error))
  {
    if (error.empty())
      error = "cannot read '" + path + "': no such file";
    return false;
  }
  if (bytes.empty())
  {
    error = "cannot read '" + path + "': the file is empty";
    return false;
  }
  return true;
}

bool PublishSample(Ondavel& plug, const std::string& path, std::string& error)
{
  std::string bytes;
  if (!ReadFileBytes(path, bytes, error))
    return false;
  if (plug.mSample.Publish(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()))
    return true;
  error = "cannot load sample '" + path + "'";
  return false;
}

bool ApplyChange(iplug::HeadlessHost& host, Ondavel& plug, const RenderChange& change, std::string& error)
{
  switch (change.kind)
  {
    case RenderChange::EKind::kParam: host.SetParam(change.param.index, change.param.value); return true;
    case RenderChange::EKind::kRate: host.Reset(change.rate); return true;
    case RenderChange::EKind::kSample: return PublishSample(plug, change.sample, error);
    case RenderChange::EKind::kOutputs: host.SetOutputs(change.outputs); return true;
  }
  return true;
}
} // namespace

int main(int argc, char** argv)
{
  RenderArgs args;
  std::string error;
  if (!ParseRenderArgs(argc, argv, args, error))
  {
    Fail(kExitUsage, error);
    std::fputs(RenderUsage().c_str(), stderr);
    return kExitUsage;
  }
  if (args.help)
  {
    std::fputs(RenderUsage().c_str(), stdout);
    return 0;
  }
  const bool wav = !args.wavOut.empty();
  if (wav && args.frames > (INT64_C(0xFFFFFFFF) - kWavHeaderBytes) / (kChannels * kWavFloatBytes))
    return Fail(kExitUsage, "too many frames for a WAV file");

  iplug::HeadlessHost host;
  Ondavel& plug = static_cast<Ondavel&>(host.Plug());
  host.Reset(args.rate, args.block);
  if (!args.state.empty())
  {
    std::string bytes;
    if (!ReadFileBytes(args.state, bytes, error))
      return Fail(kExitUsage, error);
    iplug::IByteChunk chunk;
    chunk.PutBytes(bytes.data(), static_cast<int>(bytes.size()));
    plug.UnserializeState(chunk, 0);
  }
  if (!args.sample.empty() && !PublishSample(plug, args.sample, error))
    return Fail(kExitUsage, error);
  for (const RenderParam& param : args.params)
    host.SetParam(param.index, param.value);

  const std::string& outPath = wav ? args.wavOut : args.rawOut;
  File out(std::fopen(outPath.c_str(), "wb"));
  if (!out)
    return Fail(kExitWriteFailed, "cannot create '" + outPath + "'");
  std::vector<unsigned char> bytes = wav ? WavHeader(args.rate, args.frames) : std::vector<unsigned char>();

  std::stable_sort(args.changes.begin(), args.changes.end(),
                   [](const RenderChange& a, const RenderChange& b) { return a.frame < b.frame; });
  auto nextChange = args.changes.begin();
  for (int64_t start = 0; start < args.frames; start += args.block)
  {
    for (; nextChange != args.changes.end() && nextChange->frame == start; ++nextChange)
      if (!ApplyChange(host, plug, *nextChange, error))
        return Fail(kExitUsage, error);
    const int n = static_cast<int>(std::min<int64_t>(args.block, args.frames - start));
    host.Render(n);
    for (int i = 0; i < n; ++i)
      for (int ch = 0; ch < kChannels; ++ch)
      {
        if (wav)
          PutLE(bytes, static_cast<float>(host.Output(ch)[i]));
        else
          PutLE(bytes, host.Output(ch)[i]);
      }
    if (std::fwrite(bytes.data(), 1, bytes.size(), out.get()) != bytes.size())
      return Fail(kExitWriteFailed, "cannot write '" + outPath + "'");
    bytes.clear();
  }
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out.get()) != bytes.size())
    return Fail(kExitWriteFailed, "cannot write '" + outPath + "'");
  if (std::fclose(out.release()) != 0)
    return Fail(kExitWriteFailed, "cannot write '" + outPath + "'");
  return 0;
}
