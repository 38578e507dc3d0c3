// The device callback: 64-frame blocks inside any device buffer size, the chosen device
// channels, and MIDI input handed to the page.
#include "HostFixture.h"

#include "kit/app/AudioSettingsTool.h"

#include <sys/stat.h>

namespace apphosttest
{
namespace
{

class CallbackTest : public HostTest, public ::testing::WithParamInterface<std::vector<int>>
{
};

TEST_P(CallbackTest, RendersWholeBlocksOf64FramesInsideOddDeviceBuffers)
{
  IPlugAPPHost& host = StartHost();
  ASSERT_EQ(mDevices->mStreamsOpened.size(), 1u);
  const int nOut = mDevices->mStreamsOpened[0].mSetup.mOutputChannels;
  ASSERT_EQ(nOut, 2);
  mPlug->mBlockSizes.clear();

  long expected = 0;
  for (int nFrames : GetParam())
  {
    std::vector<double> buffer(static_cast<size_t>(nOut * nFrames), 99.);
    IPlugAPPHost::AudioCallback(buffer.data(), nOut, nullptr, 0, nFrames, &host);
    // The frames follow on from buffer to buffer, whatever the sizes.
    for (int i = 0; i < nFrames; ++i, ++expected)
    {
      ASSERT_EQ(buffer[static_cast<size_t>(i)], static_cast<double>(expected)) << "frame " << expected;
      ASSERT_EQ(buffer[static_cast<size_t>(nFrames + i)], -static_cast<double>(expected));
    }
  }
  for (int size : mPlug->mBlockSizes)
    EXPECT_EQ(size, IPlugAPPHost::kProcessingBlockSize);
  const long blocks = (expected + IPlugAPPHost::kProcessingBlockSize - 1) / IPlugAPPHost::kProcessingBlockSize;
  EXPECT_EQ(static_cast<long>(mPlug->mBlockSizes.size()), blocks);
}

INSTANTIATE_TEST_SUITE_P(BufferSizes, CallbackTest,
                         ::testing::Values(std::vector<int>{64, 64, 128}, std::vector<int>{1, 63, 65, 100, 127, 441},
                                           std::vector<int>{1000, 7, 2048, 33}, std::vector<int>{32, 32, 96, 192}),
                         [](const auto& info) {
                           std::string name = "Frames";
                           for (int n : info.param)
                             name += "_" + std::to_string(n);
                           return name;
                         });

TEST_F(HostTest, PlaysOnTheChosenDeviceChannels)
{
  WriteSettings("[audio]\ndriver=ALSA\noutdev=default\nout1=4\nout2=3\n");
  IPlugAPPHost& host = StartHost();
  ASSERT_EQ(mDevices->mStreamsOpened.size(), 1u);
  ASSERT_EQ(mDevices->mStreamsOpened[0].mSetup.mOutputChannels, 4);
  constexpr int kFrames = 3;
  std::vector<double> buffer(4 * kFrames, 99.);
  IPlugAPPHost::AudioCallback(buffer.data(), 4, nullptr, 0, kFrames, &host);
  EXPECT_EQ(buffer, (std::vector<double>{0, 0, 0, 0, 0, 0, 0, -1, -2, 0, 1, 2}));
}

TEST_F(HostTest, MidiInputReachesThePageQueueFilteredByChannel)
{
  WriteSettings("[audio]\ndriver=PulseAudio\n[midi]\nindev=Keys:Keys MIDI 1\ninchan=2\n");
  IPlugAPPHost& host = StartHost();
  ASSERT_TRUE(host.HasMidiInput());
  const std::vector<std::vector<uint8_t>> arriving = {
    {0x91, 60, 100},       // channel 2: passes
    {0x90, 61, 100},       // channel 1: filtered
    {0xF0, 1, 2, 3, 0xF7}, // SysEx: the page takes short messages only
    {0xFE},                // active sensing: a system message passes every filter
    {0x3C, 1},             // no status byte
  };
  for (const auto& bytes : arriving)
    EXPECT_TRUE(mDevices->ReceiveMidi(bytes));

  std::vector<iplug::IMidiMsg> forwarded;
  mPlug->GetPageEventQueue().Drain([](int, double) {}, [&](const iplug::IMidiMsg& m) { forwarded.push_back(m); });
  ASSERT_EQ(forwarded.size(), 2u);
  EXPECT_EQ(forwarded[0].mStatus, 0x91);
  EXPECT_EQ(forwarded[0].mData1, 60);
  EXPECT_EQ(forwarded[0].mData2, 100);
  EXPECT_EQ(forwarded[1].mStatus, 0xFE);
  EXPECT_EQ(forwarded[1].mData1, 0);
}

// The underruns the stream reports are logged from the main thread, only when there are new
// ones, with the count since the last report and in all.
TEST_F(HostTest, UnderrunsTheStreamReportsAreLoggedWhenThereAreNewOnes)
{
  IPlugAPPHost& host = StartHost();
  const auto report = [&] {
    ::testing::internal::CaptureStderr();
    host.ReportXruns();
    return ::testing::internal::GetCapturedStderr();
  };
  EXPECT_EQ(report(), "");
  mDevices->mXruns = 3;
  EXPECT_EQ(report(), "Audio underruns: 3 in the last second, 3 in all\n");
  EXPECT_EQ(report(), "");
  mDevices->mXruns = 5;
  EXPECT_EQ(report(), "Audio underruns: 2 in the last second, 5 in all\n");

  // A new driver object counts from zero again.
  host.TryToChangeAudioDriverType();
  mDevices->mXruns = 1;
  EXPECT_EQ(report(), "Audio underruns: 1 in the last second, 1 in all\n");
}

TEST(PortNameTest, DropsOnlyTrailingClientAndPortNumbers)
{
  const std::pair<const char*, const char*> cases[] = {
    {"Midi Through:Midi Through Port-0 14:0", "Midi Through:Midi Through Port-0"},
    {"Keys:Keys MIDI 1 128:15", "Keys:Keys MIDI 1"},
    {"Keys MIDI 1", "Keys MIDI 1"},
    {"Odd 1:x", "Odd 1:x"},
    {"Odd :5", "Odd :5"},
    {"", ""},
  };
  for (const auto& [name, part] : cases)
    EXPECT_EQ(IPlugAPPHost::PortNamePart(name), part) << name;
}

TEST(AudioSettingsToolTest, FindsTheFirstInstalledToolInOrder)
{
  char pattern[] = "/tmp/ondavel-tools-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string a = std::string(pattern) + "/a", b = std::string(pattern) + "/b";
  std::filesystem::create_directories(a);
  std::filesystem::create_directories(b);
  const auto install = [](const std::string& path, mode_t mode) {
    std::ofstream(path) << "#!/bin/sh\n";
    chmod(path.c_str(), mode);
  };
  EXPECT_EQ(iplug::FindAudioSettingsTool(a + ":" + b), "");
  install(b + "/qjackctl", 0755);
  install(a + "/pavucontrol", 0644); // not executable: not a tool
  EXPECT_EQ(iplug::FindAudioSettingsTool(a + ":" + b), b + "/qjackctl");
  install(b + "/qpwgraph", 0755);
  EXPECT_EQ(iplug::FindAudioSettingsTool("relative::" + a + ":" + b), b + "/qpwgraph");
  std::filesystem::remove_all(pattern);
}

} // namespace
} // namespace apphosttest
