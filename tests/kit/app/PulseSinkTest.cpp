// The host on a real PulseAudio server with a null sink (tests/support/with-own-pulse.sh): the first start
// finds the sink, the stream opens and plays, and the sink's monitor records the instrument
// once its volume is raised.
#include "instrument/Ondavel.h"
#include "kit/app/IPlugAPPHost.h"
#include "kit/app/RtDevices.h"
#include "kit/swell/SwellScripted.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>

#include <chrono>
#include <cstring>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

extern char** environ;

namespace
{

constexpr const char* kMonitor = "ondavel_test.monitor";
constexpr const char* kSinkDescription = "Null Output";
constexpr int kRecordChannels = 2;
// The null sink renders as far ahead as its player's buffer asks, so its monitor delivers in
// bursts up to a few seconds apart: a recording must span several.
constexpr auto kRecordTime = std::chrono::milliseconds(6000);
constexpr double kFullScale = 32768.;
constexpr double kSilenceRms = 1e-4;
constexpr double kSoundRms = 1e-2;
constexpr double kRaisedVolumePercent = 60.;

// The RMS of what the sink's monitor plays during kRecordTime (16-bit stereo from parec).
double RecordMonitorRms(const std::string& folder)
{
  const std::string path = folder + "/monitor.raw";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> args = {"parec",          "-d",           kMonitor,       "--raw",
                                   "--format=s16le", "--channels=2", "--rate=44100", "--latency-msec=20"};
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "parec", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
    return -1.;
  std::this_thread::sleep_for(kRecordTime);
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);

  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t nSamples = bytes.size() / sizeof(int16_t);
  if (nSamples < static_cast<size_t>(kRecordChannels))
    return -1.;
  // The first half may still hold what was played before; the second half is measured.
  double sum = 0.;
  size_t n = 0;
  for (size_t i = nSamples / 2; i < nSamples; ++i, ++n)
  {
    int16_t s = 0;
    std::memcpy(&s, bytes.data() + i * sizeof s, sizeof s);
    sum += (s / kFullScale) * (s / kFullScale);
  }
  return std::sqrt(sum / static_cast<double>(n));
}

TEST(PulseSinkTest, FirstStartPlaysTheInstrumentOnTheNullSink)
{
  char pattern[] = "/tmp/ondavel-pulse-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  SwellScripted& ui = SwellScripted::Install();
  iplug::SetAppDeviceLayerFactory(iplug::MakeRtDeviceLayer);

  iplug::IPlugAPPHost* host = iplug::IPlugAPPHost::Create();
  ASSERT_TRUE(host->Init());
  EXPECT_EQ(host->GetState().mAudioDriver, "PulseAudio");
  const std::vector<std::string> outputs = host->GetAudioOutputNames();
  EXPECT_NE(std::find(outputs.begin(), outputs.end(), kSinkDescription), outputs.end());
  ASSERT_TRUE(host->TryToChangeAudio());
  EXPECT_TRUE(ui.mMessageBoxes.empty());
  EXPECT_EQ(host->GetState().mAudioOutDev, kSinkDescription);
  EXPECT_EQ(host->GetPlug()->GetBlockSize(), iplug::IPlugAPPHost::kProcessingBlockSize);

  // Both volumes start at 0 %: the sink plays silence.
  const double silentRms = RecordMonitorRms(folder);
  ASSERT_GE(silentRms, 0.) << "parec did not record";
  EXPECT_LT(silentRms, kSilenceRms);

  iplug::IPlugAPP* plug = host->GetPlug();
  plug->GetParam(kVolume)->Set(kRaisedVolumePercent);
  plug->OnParamChange(kVolume, iplug::kUI);
  const double rms = RecordMonitorRms(folder);
  EXPECT_GT(rms, kSoundRms);

  iplug::IPlugAPPHost::sInstance.reset();
  SwellSetBackend(nullptr);
  std::filesystem::remove_all(folder);
}

} // namespace
