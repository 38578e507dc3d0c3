// The settings file on its own: every key comes back into the field it was written from, names
// exactly as they were, the whole set-up is written with one replacement of the file, and the
// keys the host's start-up adjusts to the device before anyone sees them are checked as they are
// read.
#include "kit/app/AppSettingsFile.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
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

// Device and port names are the system's: blanks at their ends, line breaks and quotes are
// theirs too.
TEST_F(AppSettingsFileTest, NamesComeBackExactly)
{
  const std::string kNames[] = {
    "  Speakers  ", "USB Audio\nRear", "\"Studio\"", "\tTabbed", "back\\slash\\", "ends in a quote\"", "\r\n", "\"",
  };
  for (const std::string& name : kNames)
  {
    SCOPED_TRACE(name);
    iplug::AppState state;
    state.mAudioInDev = name;
    state.mAudioOutDev = name + "out";
    state.mMidiInDev = "in" + name;
    iplug::WriteAppSettings(state, mPath);
    EXPECT_EQ(iplug::ReadAppSettings(mPath), state);
  }
}

// Every save of the set-up replaces the file once: one rename, not one per key.
TEST_F(AppSettingsFileTest, ASaveReplacesTheFileOnce)
{
  iplug::WriteAppSettings({}, mPath);
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, mFolder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
  iplug::AppState state;
  state.mAudioOutDev = "speakers";
  iplug::WriteAppSettings(state, mPath);

  int replacements = 0;
  alignas(inotify_event) char buffer[4096];
  for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;)
    for (ssize_t at = 0; at < got;)
    {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      replacements += (event->mask & IN_MOVED_TO) && event->len > 0 && std::strcmp(event->name, "settings.ini") == 0;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  close(watch);
  EXPECT_EQ(replacements, 1);
  EXPECT_EQ(iplug::ReadAppSettings(mPath), state);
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
