// Both command-line tools answer --help with their usage on standard output and status 0, and a
// wrong option with a line that says what is wrong and the usage on standard error, status 2.
// The render tool's usage lists every parameter with its index, name, range and unit.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "instrument/OndavelParams.h"

namespace
{
struct ToolRun
{
  int status = -1;
  std::string out;
  std::string err;
};

std::string Contents(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ToolRun RunTool(const std::string& tool, const std::string& arguments)
{
  // ctest runs each test in a process of its own, several at once.
  const std::string base = ::testing::TempDir() + "ondavel-tool-usage-" + std::to_string(getpid());
  const std::string out = base + ".out";
  const std::string err = base + ".err";
  const int status = std::system((tool + " " + arguments + " >" + out + " 2>" + err).c_str());
  ToolRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Contents(out), Contents(err)};
  std::remove(out.c_str());
  std::remove(err.c_str());
  return run;
}

TEST(ToolUsage, HelpPrintsTheUsageAndAWrongOptionSaysWhatIsWrongBeforeIt)
{
  struct Case
  {
    const char* tool;
    const char* arguments;
    int status;
    const char* reason; // nullptr for --help
  };
  const Case kCases[] = {
    {ONDAVEL_RENDER_PATH, "--help", 0, nullptr},
    {ONDAVEL_RENDER_PATH, "--rate 48000 --help", 0, nullptr},
    {ONDAVEL_RENDER_PATH, "--bogus 1", 2, "unknown option '--bogus'"},
    {ONDAVEL_RENDER_PATH, "--rate 48000 --block", 2, "option '--block' needs a value"},
    {ONDAVEL_RENDER_PATH, "--rate x --block 64 --frames 1 --out /dev/null", 2, "bad value 'x' for --rate"},
    {ONDAVEL_DECODE_PATH, "--help", 0, nullptr},
    {ONDAVEL_DECODE_PATH, "-x", 2, "unknown option '-x'"},
    {ONDAVEL_DECODE_PATH, "a.wav --out", 2, "option '--out' needs a value"},
    {ONDAVEL_DECODE_PATH, "", 2, "no FILE given"},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(std::string(c.tool) + " " + c.arguments);
    const ToolRun run = RunTool(c.tool, c.arguments);
    EXPECT_EQ(run.status, c.status);
    const std::string& usage = c.reason ? run.err : run.out;
    EXPECT_NE(usage.find("usage: "), std::string::npos) << usage;
    EXPECT_NE(usage.find(" --help"), std::string::npos) << usage;
    if (c.reason)
    {
      EXPECT_EQ(run.err.rfind(c.reason, run.err.find('\n')), run.err.find(": ") + 2) << run.err;
      EXPECT_EQ(run.out, "");
    }
    else
      EXPECT_EQ(run.err, "");
  }
}

TEST(ToolUsage, TheRenderToolListsEveryParameter)
{
  const std::string usage = RunTool(ONDAVEL_RENDER_PATH, "--help").out;
  for (int index = 0; index < kNumParams; ++index)
  {
    const OndavelParamSpec& spec = kParamSpecs[static_cast<size_t>(index)];
    char range[128];
    std::snprintf(range, sizeof range, "%g to %g", spec.minValue, spec.maxValue);
    const size_t at = usage.find(" " + std::to_string(index) + "  " + spec.name + " ");
    ASSERT_NE(at, std::string::npos) << spec.name;
    const std::string line = usage.substr(at, usage.find('\n', at) - at);
    EXPECT_NE(line.find(range), std::string::npos) << line;
    EXPECT_NE(line.find(spec.label), std::string::npos) << line;
    for (int t = 0; t < spec.nTexts; ++t)
      EXPECT_NE(line.find(spec.texts[static_cast<size_t>(t)]), std::string::npos) << line;
  }
}
} // namespace
