// Start-up without devices ("--no-io", or a screenshot path): the driver type, MIDI and audio
// steps return early, so no device object, port or stream is made, no reset happens, and the
// settings file keeps every name and value it held, also those the Preferences dialog does not
// list.
#include "HostFixture.h"

namespace apphosttest
{
namespace
{

constexpr const char* kStoredSettings =
  "[audio]\ndriver=PulseAudio\nindev=No Such Input\noutdev=No Such Output\nin1=1\nin2=2\nout1=1\nout2=2\n"
  "sr=47000\nbuffer=1000\n[midi]\nindev=Keys:Keys MIDI 1\noutdev=Gone Port\ninchan=0\noutchan=0\n";

struct NoDeviceCase
{
  const char* name;
  bool noIO;
  const char* screenshotPath;
};

class NoDeviceTest : public HostTest, public ::testing::WithParamInterface<NoDeviceCase>
{
};

TEST_P(NoDeviceTest, StartsWithoutDevicesAndLeavesTheSettingsAlone)
{
  WriteSettings(kStoredSettings);
  IPlugAPPHost& host = MakeHost(GetParam().noIO, GetParam().screenshotPath);
  EXPECT_TRUE(host.Init());
  EXPECT_TRUE(host.TryToChangeAudio());

  EXPECT_EQ(ReadSettings(), kStoredSettings); // written back with the values read: unchanged
  EXPECT_TRUE(mDevices->mDriversCreated.empty());
  EXPECT_TRUE(mDevices->mStreamsOpened.empty());
  EXPECT_EQ(mDevices->mMidiIn.mObjects + mDevices->mMidiOut.mObjects, 0);
  EXPECT_TRUE(mDevices->mMidiIn.mOpenPort.empty());
  EXPECT_TRUE(mUi->mMessageBoxes.empty());
  EXPECT_FALSE(host.HasAudioDriver());
  EXPECT_TRUE(host.GetAudioDevices().empty());
  EXPECT_TRUE(host.GetMidiInputNames().empty());
  EXPECT_EQ(host.GetState().mMidiInDev, "Keys:Keys MIDI 1");
  EXPECT_EQ(host.GetState().mMidiOutDev, "Gone Port");
  EXPECT_FALSE(host.SelectMIDIDevice(iplug::kInput, "Keys:Keys MIDI 1"));

  // The plug-in got its defaults and was activated, but no reset: it keeps its own rate and
  // the application's block size.
  EXPECT_TRUE(mPlug->ChangedEveryParamOnceFrom(iplug::kReset));
  EXPECT_EQ(mPlug->mActivations, std::vector<bool>{true});
  EXPECT_TRUE(mPlug->mResets.empty());
  EXPECT_EQ(mPlug->GetBlockSize(), iplug::IPlugAPP::kAppBlockSize);
  EXPECT_STREQ(mPlug->GetHostName(), IPlugAPPHost::kHostName);

  // The driver-type step still answers true, and quitting has no stream to end.
  EXPECT_TRUE(host.TryToChangeAudioDriverType());
  const int deleted = gPlugsDeleted;
  IPlugAPPHost::sInstance.reset();
  EXPECT_EQ(gPlugsDeleted, deleted + 1);
  EXPECT_EQ(ReadSettings(), kStoredSettings);
}

INSTANTIATE_TEST_SUITE_P(Modes, NoDeviceTest,
                         ::testing::Values(NoDeviceCase{"NoIO", true, ""},
                                           NoDeviceCase{"Screenshot", false, "/tmp/shot.png"},
                                           NoDeviceCase{"Both", true, "/tmp/shot.png"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The settings folder cannot be made: the user is told once that nothing will be kept (on
// standard error alone in screenshot mode), Init stops before the devices, and a start
// without devices still answers true.
TEST_F(HostTest, WithoutSettingsFolderTheUserIsToldAndInitFails)
{
  // The config folder is a file, so the settings folder cannot be made.
  const std::string blocker = mConfigDir + "/file";
  std::ofstream(blocker) << "x";
  setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
  const std::string told =
    "The folder " + blocker + "/" + kProductName + " cannot be written: settings and autosave cannot be kept.";

  IPlugAPPHost& noIO = MakeHost(true);
  EXPECT_FALSE(noIO.Init());
  EXPECT_TRUE(noIO.TryToChangeAudio());
  EXPECT_TRUE(mPlug->mParamChanges.empty()); // Init stopped before the defaults
  ASSERT_EQ(mUi->mMessageBoxes.size(), 1u);
  EXPECT_EQ(mUi->mMessageBoxes[0].text, told);
  EXPECT_EQ(mUi->mMessageBoxes[0].caption, kProductName);

  mUi->mMessageBoxes.clear();
  IPlugAPPHost& screenshot = MakeHost(false, "/tmp/shot.png");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(screenshot.Init());
  EXPECT_NE(::testing::internal::GetCapturedStderr().find(told), std::string::npos);
  EXPECT_TRUE(mUi->mMessageBoxes.empty());

  IPlugAPPHost& normal = MakeHost(false);
  EXPECT_FALSE(normal.Init());
  EXPECT_FALSE(normal.TryToChangeAudio());
  EXPECT_FALSE(normal.HasAudioDriver());
  EXPECT_TRUE(mDevices->mStreamsOpened.empty());
  ASSERT_EQ(mUi->mMessageBoxes.size(), 2u);
  EXPECT_EQ(mUi->mMessageBoxes[0].text, told);
  EXPECT_EQ(mUi->mMessageBoxes[1].text, "Please check the audio settings");
}

} // namespace
} // namespace apphosttest
