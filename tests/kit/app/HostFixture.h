// A fixture for the host's tests: a config folder of its own per test, the scripted window
// layer, the test plug-in playing its frame count, and a scripted machine (three driver types,
// MIDI ports) that each test may change before it makes the host.
#pragma once

#include <gtest/gtest.h>

#include "kit/app/IPlugAPPHost.h"
#include "kit/app/ScriptedDevices.h"
#include "kit/swell/SwellScripted.h"
#include "kit/swell/swell.h"
#include "tests/support/TestPlug.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace apphosttest
{

using iplug::AudioDeviceInfo;
using iplug::IPlugAPPHost;
using iplug::ScriptedDeviceLayer;
using kittest::gPlugsDeleted;
using kittest::kProductName;
using kittest::TestPlug;

inline AudioDeviceInfo Device(const std::string& name, int inputs, int outputs, std::vector<int> rates = {44100, 48000},
                              int preferred = 48000)
{
  AudioDeviceInfo d;
  d.mName = name;
  d.mInputs = inputs;
  d.mOutputs = outputs;
  d.mSampleRates = std::move(rates);
  d.mPreferredSampleRate = preferred;
  return d;
}

// No JACK server; PulseAudio with a null sink and its monitor; ALSA's default device.
inline void StandardMachine(ScriptedDeviceLayer& m)
{
  m.mDrivers = {
    {"JACK", {}, -1, -1},
    {"PulseAudio", {Device("Monitor of Null Output", 2, 0), Device("Null Output", 0, 2)}, 0, 1},
    {"ALSA", {Device("default", 32, 32), Device("hw:Loopback", 2, 2)}, 0, 0},
  };
  m.mMidiIn.mPortNames = {"Midi Through:Midi Through Port-0 14:0", "Keys:Keys MIDI 1 20:0"};
  m.mMidiOut.mPortNames = {"Midi Through:Midi Through Port-0 14:0", "Synth:Synth In 24:0"};
}

class HostTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    char pattern[] = "/tmp/ondavel-apphost-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    mConfigDir = pattern;
    setenv("XDG_CONFIG_HOME", mConfigDir.c_str(), 1);
    mUi = &SwellScripted::Install();
    mMachine = StandardMachine;
  }

  void TearDown() override
  {
    IPlugAPPHost::sInstance.reset();
    SwellSetBackend(nullptr);
    iplug::SetAppDeviceLayerFactory(nullptr);
    unsetenv("XDG_CONFIG_HOME");
    std::error_code error;
    std::filesystem::remove_all(mConfigDir, error);
  }

  // Makes the host on the scripted machine, with the options the command line would give.
  IPlugAPPHost& MakeHost(bool noIO = false, const char* screenshotPath = "")
  {
    ScriptedDeviceLayer** made = iplug::InstallScriptedDeviceLayer(mMachine);
    IPlugAPPHost* host = IPlugAPPHost::Create();
    mDevices = *made;
    mPlug = kittest::gLastPlug;
    mPlug->mOutput = TestPlug::EOutput::kFrameCount;
    host->mNoIO = noIO;
    host->mScreenshotPath.Set(screenshotPath);
    return *host;
  }

  // Create, Init and TryToChangeAudio, as the application starts.
  IPlugAPPHost& StartHost(bool noIO = false, const char* screenshotPath = "")
  {
    IPlugAPPHost& host = MakeHost(noIO, screenshotPath);
    host.Init();
    host.TryToChangeAudio();
    return host;
  }

  std::string SettingsPath() const { return mConfigDir + "/" + kProductName + "/settings.ini"; }

  void WriteSettings(const std::string& text) const
  {
    std::filesystem::create_directories(mConfigDir + "/" + kProductName);
    std::ofstream(SettingsPath()) << text;
  }

  std::string ReadSettings() const
  {
    std::ifstream in(SettingsPath());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string Setting(const char* section, const char* key) const
  {
    char value[256];
    GetPrivateProfileString(section, key, "<none>", value, sizeof value, SettingsPath().c_str());
    return value;
  }

  std::string mConfigDir;
  SwellScripted* mUi = nullptr;
  std::function<void(ScriptedDeviceLayer&)> mMachine;
  ScriptedDeviceLayer* mDevices = nullptr;
  TestPlug* mPlug = nullptr;
};

} // namespace apphosttest
