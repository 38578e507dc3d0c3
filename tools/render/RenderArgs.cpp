// Parsing of ondavel-render's command line: every number checked whole and in range.
#include "tools/render/RenderArgs.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

#include "instrument/OndavelParams.h"
#include "kit/iplug/IPlugConstants.h"

namespace
{
// Larger blocks would only cost memory: no host renders more frames per call.
constexpr int kMaxBlockFrames = 1 << 20;
constexpr const char* kHelpOption = "--help";
// Every other option takes a value.
constexpr std::array<std::string_view, 9> kValueOptions = {"--rate",   "--block", "--frames", "--param", "--change",
                                                           "--sample", "--state", "--out",    "--wav"};

// The usage's text before the parameters; %d is the largest block.
constexpr const char* kUsageHead =
  "usage: ondavel-render --rate HZ --block FRAMES --frames N [--param INDEX=VALUE]...\n"
  "                      [--change FRAME:WHAT]... [--sample FILE] [--state FILE] (--out RAW | --wav FILE)\n"
  "       ondavel-render --help\n"
  "\n"
  "Renders the instrument headless: OnReset at HZ, the state file restored, the sample loaded, each\n"
  "--param set, then N frames in blocks of FRAMES (the last one shorter).\n"
  "\n"
  "  --rate HZ               sample rate, above 0\n"
  "  --block FRAMES          frames per block, 1 to %d\n"
  "  --frames N              frames to render, 0 or more\n"
  "  --param INDEX=VALUE     sets a parameter (below) to VALUE in its own unit\n"
  "  --change FRAME:WHAT     before the block that starts at FRAME: INDEX=VALUE, rate=HZ, sample=FILE\n"
  "                          or outputs=K (connected output channels)\n"
  "  --sample FILE           an audio file for the granular voice\n"
  "  --state FILE            a project or autosave file to restore\n"
  "  --out RAW               writes little-endian float64, left and right interleaved\n"
  "  --wav FILE              writes a 32-bit float WAV file\n"
  "\n"
  "Exit status 2 on bad arguments or unreadable inputs, 1 when the output cannot be written.\n"
  "\n"
  "Parameters:\n";

bool ParseDouble(const std::string& text, double& value)
{
  if (text.empty())
    return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  return errno == 0 && *end == '\0';
}

bool ParseInt64(const std::string& text, int64_t& value)
{
  if (text.empty())
    return false;
  char* end = nullptr;
  errno = 0;
  const long long parsed = std::strtoll(text.c_str(), &end, 10);
  value = parsed;
  return errno == 0 && *end == '\0';
}

bool ParseIntIn(const std::string& text, int64_t lo, int64_t hi, int& value)
{
  int64_t parsed = 0;
  if (!ParseInt64(text, parsed) || parsed < lo || parsed > hi)
    return false;
  value = static_cast<int>(parsed);
  return true;
}

bool ParseRate(const std::string& text, double& rate)
{
  return ParseDouble(text, rate) && std::isfinite(rate) && rate > 0.0;
}

// INDEX=VALUE, the value in the parameter's own unit.
bool ParseParam(const std::string& text, RenderParam& param)
{
  const size_t eq = text.find('=');
  return eq != std::string::npos && ParseIntIn(text.substr(0, eq), 0, kNumParams - 1, param.index) &&
         ParseDouble(text.substr(eq + 1), param.value);
}

bool ParseChange(const std::string& text, RenderChange& change, std::string& error)
{
  const size_t colon = text.find(':');
  const size_t eq = text.find('=', colon == std::string::npos ? 0 : colon);
  if (colon == std::string::npos || eq == std::string::npos || !ParseInt64(text.substr(0, colon), change.frame) ||
      change.frame < 0)
  {
    error = "--change needs FRAME:WHAT, got '" + text + "'";
    return false;
  }
  const std::string what = text.substr(colon + 1, eq - colon - 1);
  const std::string value = text.substr(eq + 1);
  bool ok = false;
  if (what == "rate")
  {
    change.kind = RenderChange::EKind::kRate;
    ok = ParseRate(value, change.rate);
  }
  else if (what == "sample")
  {
    change.kind = RenderChange::EKind::kSample;
    change.sample = value;
    ok = !value.empty();
  }
  else if (what == "outputs")
  {
    change.kind = RenderChange::EKind::kOutputs;
    ok = ParseIntIn(value, 0, iplug::kMaxNChannels, change.outputs);
  }
  else
  {
    change.kind = RenderChange::EKind::kParam;
    ok = ParseParam(text.substr(colon + 1), change.param);
  }
  if (!ok)
    error = "bad --change '" + text + "'";
  return ok;
}
} // namespace

bool ParseRenderArgs(int argc, const char* const* argv, RenderArgs& args, std::string& error)
{
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], kHelpOption) == 0)
    {
      args.help = true;
      return true;
    }
  bool haveRate = false, haveBlock = false, haveFrames = false;
  for (int i = 1; i < argc; ++i)
  {
    const std::string option = argv[i];
    if (std::find(kValueOptions.begin(), kValueOptions.end(), option) == kValueOptions.end())
    {
      error = "unknown option '" + option + "'";
      return false;
    }
    if (i + 1 >= argc)
    {
      error = "option '" + option + "' needs a value";
      return false;
    }
    const std::string value = argv[++i];
    bool ok = true;
    if (option == "--rate")
      ok = haveRate = ParseRate(value, args.rate);
    else if (option == "--block")
      ok = haveBlock = ParseIntIn(value, 1, kMaxBlockFrames, args.block);
    else if (option == "--frames")
      ok = haveFrames = ParseInt64(value, args.frames) && args.frames >= 0;
    else if (option == "--param")
      ok = ParseParam(value, args.params.emplace_back());
    else if (option == "--change")
    {
      if (!ParseChange(value, args.changes.emplace_back(), error))
        return false;
    }
    else if (option == "--sample")
      args.sample = value;
    else if (option == "--state")
      args.state = value;
    else if (option == "--out")
      args.rawOut = value;
    else if (option == "--wav")
      args.wavOut = value;
    if (!ok)
    {
      error = "bad value '" + value + "' for " + option;
      return false;
    }
  }

  if (!haveRate || !haveBlock || !haveFrames)
    error = "--rate, --block and --frames are required";
  else if (args.rawOut.empty() == args.wavOut.empty())
    error = "give exactly one of --out RAW and --wav FILE";
  for (const RenderChange& change : args.changes)
    if (error.empty() && (change.frame % args.block != 0 || change.frame >= args.frames))
      error = "--change at frame " + std::to_string(change.frame) + " is not the start of a block";
  return error.empty();
}

std::string RenderUsage()
{
  std::string usage(std::strlen(kUsageHead) + std::numeric_limits<int>::digits10 + 1, '\0');
  usage.resize(static_cast<size_t>(std::snprintf(usage.data(), usage.size(), kUsageHead, kMaxBlockFrames)));
  for (int index = 0; index < kNumParams; ++index)
  {
    const OndavelParamSpec& spec = kParamSpecs[static_cast<size_t>(index)];
    char line[256];
    std::snprintf(line, sizeof line, "  %2d  %-29s %g to %g", index, spec.name, spec.minValue, spec.maxValue);
    usage += line;
    if (spec.label[0])
      usage += std::string(" ") + spec.label;
    for (int t = 0; t < spec.nTexts; ++t)
      usage += (t == 0 ? "  (" : ", ") + std::to_string(t) + " " + spec.texts[static_cast<size_t>(t)];
    usage += spec.nTexts > 0 ? ")\n" : "\n";
  }
  return usage;
}
