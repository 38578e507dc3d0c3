// The settings file and the devices: the first start's driver choice, devices and MIDI ports
// kept by name across runs whose device order differs, defaults in place of missing devices,
// and device errors that leave the program running without audio.
#include "HostFixture.h"

namespace apphosttest
{
namespace
{

struct FirstStartCase
{
  const char* name;
  std::function<void(ScriptedDeviceLayer&)> change;
  const char* driver;    // expected choice; "" for none
  const char* outDevice; // the default output it then plays on
};

class FirstStartTest : public HostTest, public ::testing::WithParamInterface<FirstStartCase>
{
};

TEST_P(FirstStartTest, TakesTheFirstDriverThatOffersAnOutput)
{
  mMachine = [](ScriptedDeviceLayer& m) {
    StandardMachine(m);
    GetParam().change(m);
  };
  IPlugAPPHost& host = StartHost();
  EXPECT_EQ(host.GetState().mAudioDriver, GetParam().driver);
  EXPECT_EQ(Setting("audio", "driver"), GetParam().driver);
  if (*GetParam().driver)
  {
    ASSERT_EQ(mDevices->mStreamsOpened.size(), 1u);
    EXPECT_EQ(mDevices->mStreamsOpened[0].mDriver, GetParam().driver);
    EXPECT_EQ(Setting("audio", "outdev"), GetParam().outDevice);
  }
  else
  {
    EXPECT_TRUE(mDevices->mStreamsOpened.empty());
    EXPECT_FALSE(host.HasAudioDriver());
  }
}

INSTANTIATE_TEST_SUITE_P(
  Machines, FirstStartTest,
  ::testing::Values(FirstStartCase{"NoJackServer", [](ScriptedDeviceLayer&) {}, "PulseAudio", "Null Output"},
                    FirstStartCase{"JackServerRuns",
                                   [](ScriptedDeviceLayer& m) {
                                     m.mDrivers[0].mDevices = {Device("system", 2, 2, {48000}, 48000)};
                                     m.mDrivers[0].mDefaultOutput = 0;
                                   },
                                   "JACK", "system"},
                    FirstStartCase{"PulseWithoutOutputs",
                                   [](ScriptedDeviceLayer& m) { m.mDrivers[1].mDevices.resize(1); }, "ALSA", "default"},
                    FirstStartCase{"PulseUnusable", [](ScriptedDeviceLayer& m) { m.mDrivers[1].mFailCreate = true; },
                                   "ALSA", "default"},
                    FirstStartCase{"NoOutputAnywhere",
                                   [](ScriptedDeviceLayer& m) {
                                     m.mDrivers[1].mDevices.resize(1);
                                     m.mDrivers[2].mDevices.clear();
                                   },
                                   "", ""}),
  [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostTest, DevicesAndPortsAreFoundByNameWhateverTheirOrder)
{
  WriteSettings("[audio]\ndriver=ALSA\nindev=default\noutdev=hw:Loopback\nout1=2\nout2=1\nsr=48000\nbuffer=256\n"
                "[midi]\nindev=Keys:Keys MIDI 1\noutdev=virtual output\ninchan=3\n");
  for (int run = 0; run < 2; ++run)
  {
    mMachine = [run](ScriptedDeviceLayer& m) {
      StandardMachine(m);
      if (run == 1)
      {
        // The next run lists the devices the other way round and the port under new numbers.
        std::swap(m.mDrivers[2].mDevices[0], m.mDrivers[2].mDevices[1]);
        m.mMidiIn.mPortNames = {"Keys:Keys MIDI 1 28:0"};
      }
    };
    IPlugAPPHost& host = StartHost();
    ASSERT_EQ(mDevices->mStreamsOpened.size(), 1u) << "run " << run;
    const auto& stream = mDevices->mStreamsOpened[0];
    EXPECT_EQ(stream.mDriver, "ALSA");
    EXPECT_EQ(host.GetAudioDevices()[static_cast<size_t>(stream.mSetup.mOutputDevice)].mName, "hw:Loopback");
    EXPECT_EQ(stream.mSetup.mOutputChannels, 2);
    EXPECT_EQ(stream.mSetup.mInputDevice, iplug::AudioStreamSetup::kNoDevice); // the instrument takes no input
    EXPECT_EQ(stream.mSetup.mSampleRate, 48000);
    EXPECT_EQ(stream.mBufferFrames, 256);
    EXPECT_EQ(mDevices->mMidiIn.mOpenPort, run == 0 ? "Keys:Keys MIDI 1 20:0" : "Keys:Keys MIDI 1 28:0");
    EXPECT_EQ(mDevices->mMidiOut.mOpenPort, std::string("virtual:") + kProductName);
    EXPECT_EQ(host.GetMidiInputNames(),
              (run == 0 ? std::vector<std::string>{"off", "virtual input", "Midi Through:Midi Through Port-0",
                                                   "Keys:Keys MIDI 1"}
                        : std::vector<std::string>{"off", "virtual input", "Keys:Keys MIDI 1"}));
    ASSERT_FALSE(mPlug->mResets.empty());
    EXPECT_EQ(mPlug->mResets.back(), std::make_pair(48000., IPlugAPPHost::kProcessingBlockSize));
    host.UpdateINI();
    IPlugAPPHost::sInstance.reset();
    EXPECT_EQ(Setting("audio", "outdev"), "hw:Loopback");
    EXPECT_EQ(Setting("audio", "out1"), "2");
    EXPECT_EQ(Setting("midi", "indev"), "Keys:Keys MIDI 1");
    EXPECT_EQ(Setting("midi", "inchan"), "3");
  }
}

TEST_F(HostTest, MissingDevicesGiveWayToTheDefaultsAndMissingPortsToOff)
{
  WriteSettings("[audio]\ndriver=PulseAudio\nindev=Unplugged In\noutdev=Unplugged Out\nsr=96000\n"
                "[midi]\nindev=Unplugged Keys\n");
  IPlugAPPHost& host = StartHost();
  ASSERT_EQ(mDevices->mStreamsOpened.size(), 1u);
  EXPECT_EQ(Setting("audio", "outdev"), "Null Output");
  EXPECT_EQ(Setting("audio", "indev"), "Monitor of Null Output");
  // 96000 is not offered: the device's preferred rate is taken and kept.
  EXPECT_EQ(mDevices->mStreamsOpened[0].mSetup.mSampleRate, 48000);
  EXPECT_EQ(Setting("audio", "sr"), "48000");
  EXPECT_EQ(host.GetState().mMidiInDev, "off");
  EXPECT_EQ(Setting("midi", "indev"), "off");
  EXPECT_TRUE(mDevices->mMidiIn.mOpenPort.empty());
  EXPECT_TRUE(mUi->mMessageBoxes.empty());
}

// Values the Preferences dialog does not list are kept, as long as the device layer can take
// them; what no device could take falls back to the default. A rate the device lacks gives way to
// one it offers when the stream opens.
TEST_F(HostTest, SettingsValuesOutsideTheDialogsListsAreKeptWithinWhatDevicesTake)
{
  struct Case
  {
    const char* line;
    int buffer, rate, outL, outR, midiInChan;
  };
  const Case kCases[] = {
    {"buffer=1000", 1000, 44100, 1, 2, 0},
    {"buffer=100", 100, 44100, 1, 2, 0},
    {"buffer=96", 96, 44100, 1, 2, 0},
    {"buffer=65536", 65536, 44100, 1, 2, 0},
    {"buffer=65537", 512, 44100, 1, 2, 0},
    {"buffer=100000000", 512, 44100, 1, 2, 0},
    {"buffer=0", 512, 44100, 1, 2, 0},
    {"buffer=-512", 512, 44100, 1, 2, 0},
    {"buffer=512abc", 512, 44100, 1, 2, 0},
    {"buffer=0x400", 512, 44100, 1, 2, 0},
    {"buffer=4294967808", 512, 44100, 1, 2, 0},
    {"buffer=", 512, 44100, 1, 2, 0},
    {"sr=48000", 512, 48000, 1, 2, 0},
    {"sr=47000", 512, 48000, 1, 2, 0}, // the device offers 44100 and 48000, and prefers 48000
    {"sr=0", 512, 44100, 1, 2, 0},
    {"sr=48000.5", 512, 44100, 1, 2, 0},
    {"out1=0", 512, 44100, 1, 2, 0},
    {"out1=3", 512, 44100, 1, 2, 0}, // the device has two outputs
    {"out2=99999", 512, 44100, 1, 2, 0},
    {"out2=-2", 512, 44100, 1, 2, 0},
    {"out1=2\nout2=1", 512, 44100, 2, 1, 0},
    {"[midi]\ninchan=17", 512, 44100, 1, 2, 0},
    {"[midi]\ninchan=-1", 512, 44100, 1, 2, 0},
    {"[midi]\ninchan=16", 512, 44100, 1, 2, 16},
  };
  for (const Case& c : kCases)
  {
    WriteSettings(std::string("[audio]\ndriver=ALSA\noutdev=hw:Loopback\n") + c.line + "\n");
    IPlugAPPHost& host = StartHost();
    ASSERT_EQ(mDevices->mStreamsOpened.size(), 1u) << c.line;
    const auto& stream = mDevices->mStreamsOpened[0];
    EXPECT_EQ(stream.mBufferFrames, c.buffer) << c.line;
    EXPECT_EQ(stream.mSetup.mSampleRate, c.rate) << c.line;
    EXPECT_EQ(Setting("audio", "buffer"), std::to_string(c.buffer)) << c.line;
    EXPECT_EQ(host.GetState().mAudioOutChanL, c.outL) << c.line;
    EXPECT_EQ(host.GetState().mAudioOutChanR, c.outR) << c.line;
    EXPECT_EQ(host.GetState().mMidiInChan, c.midiInChan) << c.line;
    EXPECT_TRUE(mUi->mMessageBoxes.empty()) << c.line;
    IPlugAPPHost::sInstance.reset();
  }
}

// Without an output to play on the user is asked to look at the settings, whether the driver
// has no output device, cannot be used at all, or no driver offers an output.
TEST_F(HostTest, NoAudioOutputAsksToCheckTheSettings)
{
  struct Case
  {
    const char* name;
    const char* settings;
    std::function<void(ScriptedDeviceLayer&)> change;
  };
  const Case kCases[] = {
    {"no output device", "[audio]\ndriver=PulseAudio\noutdev=Unplugged Out\n",
     [](ScriptedDeviceLayer& m) {
       m.mDrivers[1].mDevices.resize(1);
       m.mDrivers[1].mDefaultOutput = -1;
     }},
    {"driver unusable", "[audio]\ndriver=PulseAudio\n",
     [](ScriptedDeviceLayer& m) { m.mDrivers[1].mFailCreate = true; }},
    {"no driver has an output", "",
     [](ScriptedDeviceLayer& m) {
       m.mDrivers[1].mDevices.resize(1);
       m.mDrivers[2].mDevices.clear();
     }},
  };
  for (const Case& c : kCases)
  {
    WriteSettings(c.settings);
    mMachine = [&c](ScriptedDeviceLayer& m) {
      StandardMachine(m);
      c.change(m);
    };
    mUi->mMessageBoxes.clear();
    IPlugAPPHost& host = MakeHost();
    host.Init();
    EXPECT_FALSE(host.TryToChangeAudio()) << c.name;
    ASSERT_EQ(mUi->mMessageBoxes.size(), 1u) << c.name;
    EXPECT_EQ(mUi->mMessageBoxes[0].text, "Please check the audio settings");
    EXPECT_EQ(mUi->mMessageBoxes[0].caption, "Error");
    EXPECT_TRUE(mDevices->mStreamsOpened.empty());
    IPlugAPPHost::sInstance.reset();
  }
}

TEST_F(HostTest, DeviceErrorsAreReportedAndTheProgramRunsOn)
{
  WriteSettings("[audio]\ndriver=PulseAudio\n");
  mMachine = [](ScriptedDeviceLayer& m) {
    StandardMachine(m);
    m.mDrivers[1].mFailOpen = true;
    m.mMidiIn.mFailCreate = true;
  };
  IPlugAPPHost& host = MakeHost();
  EXPECT_TRUE(host.Init());
  EXPECT_FALSE(host.TryToChangeAudio());
  EXPECT_FALSE(host.HasMidiInput());
  EXPECT_TRUE(host.HasMidiOutput());
  EXPECT_TRUE(host.GetMidiInputNames().empty());
  EXPECT_EQ(mDevices->mErrors.size(), 2u);
  EXPECT_EQ(mPlug->mActivations, std::vector<bool>{true});
}

} // namespace
} // namespace apphosttest

namespace apphosttest
{
namespace
{

TEST_F(HostTest, AFirstStartWithoutDevicesLeavesTheDriverChoiceToTheNextStart)
{
  StartHost(true);
  EXPECT_EQ(Setting("audio", "driver"), "");
  EXPECT_EQ(Setting("audio", "buffer"), "512");
  IPlugAPPHost::sInstance.reset();

  StartHost();
  EXPECT_EQ(Setting("audio", "driver"), "PulseAudio");
  EXPECT_EQ(mDevices->mStreamsOpened.size(), 1u);
}

} // namespace
} // namespace apphosttest
