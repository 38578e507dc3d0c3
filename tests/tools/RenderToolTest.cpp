// ondavel-render writes what the headless instrument renders in process: the same defaults,
// parameter settings, changes at block boundaries, a last block shorter than the others, and
// zeros in a channel that is not connected. Bad arguments and paths exit with status 2.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/InstrumentTestSupport.h"

using namespace ondavel_test;

namespace
{
int RunTool(const std::string& arguments)
{
  const int status = std::system((std::string(ONDAVEL_RENDER_PATH) + " " + arguments + " 2>/dev/null").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<double> ReadRaw(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<double> values(bytes.size() / 8);
  for (size_t i = 0; i < values.size(); ++i)
  {
    uint64_t bits = 0;
    for (int b = 0; b < 8; ++b)
      bits |= static_cast<uint64_t>(bytes[8 * i + b]) << (8 * b);
    values[i] = std::bit_cast<double>(bits);
  }
  return values;
}

TEST(RenderTool, MatchesTheInProcessRender)
{
  const std::string out = ::testing::TempDir() + "ondavel-render-test.raw";
  ASSERT_EQ(RunTool("--rate 48000 --block 100 --frames 450 --param 0=80 --param 3=55 --change 200:outputs=1 "
                    "--change 300:0=20 --change 300:rate=44100 --out " +
                    out),
            0);
  const std::vector<double> rendered = ReadRaw(out);
  std::remove(out.c_str());
  ASSERT_EQ(rendered.size(), 900u);

  iplug::HeadlessHost host;
  host.Reset(48000, 100);
  host.SetParam(kVolume, 80);
  host.SetParam(kDetune, 55);
  for (int start = 0; start < 450; start += 100)
  {
    if (start == 200)
      host.SetOutputs(1);
    if (start == 300)
    {
      host.SetParam(kVolume, 20);
      host.Reset(44100);
    }
    const int n = std::min(100, 450 - start);
    host.Render(n);
    for (int i = 0; i < n; ++i)
    {
      ASSERT_EQ(rendered[2 * (start + i)], host.Output(0)[i]) << start + i;
      ASSERT_EQ(rendered[2 * (start + i) + 1], start >= 200 ? 0.0 : host.Output(1)[i]) << start + i;
    }
  }
  EXPECT_NE(rendered[2 * 150 + 1], 0.0);
}

TEST(RenderTool, BadArgumentsExitWithStatus2)
{
  const char* cases[] = {
    "",
    "--rate 48000 --block 64 --frames 10",                 // no output
    "--rate 48000 --block 64 --frames 10 --out a --wav b", // two outputs
    "--rate 0 --block 64 --frames 10 --out /dev/null",
    "--rate 48000 --block 0 --frames 10 --out /dev/null",
    "--rate 48000 --block 64 --frames -1 --out /dev/null",
    "--rate 48000 --block 64 --frames 10 --param 55=1 --out /dev/null",
    "--rate 48000 --block 64 --frames 10 --param 3 --out /dev/null",
    "--rate 48000 --block 64 --frames 200 --change 10:0=5 --out /dev/null", // not a block start
    "--rate 48000 --block 64 --frames 200 --change 64:tempo=5 --out /dev/null",
    "--rate 48000 --block 64 --frames 10 --sample /nonexistent.wav --out /dev/null",
    "--rate 48000 --block 64 --frames 10 --state /nonexistent.ondavel --out /dev/null",
    "--rate 48000 --block 64 --frames 10 --volume 3 --out /dev/null",
  };
  for (const char* arguments : cases)
    EXPECT_EQ(RunTool(arguments), 2) << arguments;
}

// A sample or state path that is not a file fails at once: nothing waits for a FIFO's writer or
// reads a device without end.
TEST(RenderTool, PathsThatAreNoFilesExitWithStatus2)
{
  char folder[] = "/tmp/ondavel-render-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string fifo = std::string(folder) + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string(folder), std::string("/dev/zero")})
    for (const char* option : {"--sample", "--state"})
      EXPECT_EQ(RunTool(std::string("--rate 48000 --block 64 --frames 10 --out /dev/null ") + option + " " + path), 2)
        << option << " " << path;
  unlink(fifo.c_str());
  rmdir(folder);
}
} // namespace
