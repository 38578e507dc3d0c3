// The settings file on its own: every key comes back into the field it was written from, and
// the keys the host's start-up adjusts to the device before anyone sees them are checked as
// they are read.
#include "kit/app/AppSettingsFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{

class AppSettingsFileTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    char pattern[] = "/tmp/ondavel-settings-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    mFolder = pattern;
    mPath = mFolder + "/settings.ini";
  }

  void TearDown() override
  {
    std::error_code error;
    std::filesystem::remove_all(mFolder, error);
  }

  std::string mFolder;
  std::string mPath;
};

TEST_F(AppSettingsFileTest, EveryKeyReadsBackIntoTheFieldItWasWrittenFrom)
{
  // Every value differs from the others and from its default, so that two keys swapped show.
  iplug::AppState state;
  state.mAudioDriver = "ALSA";
  state.mAudioInDev = "mic";
  state.mAudioOutDev = "speakers";
  state.mAudioInChanL = 3;
  state.mAudioInChanR = 4;
  state.mAudioOutChanL = 5;
  state.mAudioOutChanR = 6;
  state.mAudioSR = 96000;
  state.mBufferSize = 128;
  state.mMidiInDev = "Keys";
  state.mMidiOutDev = "Synth";
  state.mMidiInChan = 7;
  state.mMidiOutChan = 8;
  iplug::WriteAppSettings(state, mPath);
  EXPECT_EQ(iplug::ReadAppSettings(mPath), state);
  EXPECT_EQ(iplug::ReadAppSettings(mFolder + "/missing.ini"), iplug::AppState{});
}

TEST_F(AppSettingsFileTest, InputChannelsAndMidiOutputChannelOutOfRangeGiveTheDefaults)
{
  std::ofstream(mPath) << "[audio]\nin1=0\nin2=-3\n[midi]\noutchan=17\ninchan=2x\n";
  const iplug::AppState state = iplug::ReadAppSettings(mPath);
  const iplug::AppState defaults;
  EXPECT_EQ(state.mAudioInChanL, defaults.mAudioInChanL);
  EXPECT_EQ(state.mAudioInChanR, defaults.mAudioInChanR);
  EXPECT_EQ(state.mMidiOutChan, defaults.mMidiOutChan);
  EXPECT_EQ(state.mMidiInChan, defaults.mMidiInChan);
}

} // namespace
