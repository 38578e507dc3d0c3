// The rules that pick driver, rate and channels, on device lists alone: the cases the host's
// machines do not reach (a library that lists its drivers in another order, an instrument with
// inputs, a device that names no usable preferred rate).
#include "kit/app/DeviceChoice.h"

#include <gtest/gtest.h>

namespace
{

using iplug::AudioDeviceInfo;
using iplug::AudioStreamSetup;

AudioDeviceInfo Device(const char* name, int inputs, int outputs, std::vector<int> rates)
{
  AudioDeviceInfo d;
  d.mName = name;
  d.mInputs = inputs;
  d.mOutputs = outputs;
  d.mSampleRates = std::move(rates);
  return d;
}

TEST(DeviceChoiceTest, FirstStartTriesThePreferredDriversThenTheLibrarysOthersInItsOrder)
{
  EXPECT_EQ(iplug::FirstStartDriverOrder({"OSS", "ALSA", "Dummy", "JACK"}), (std::vector<int>{3, 1, 0, 2}));
  EXPECT_EQ(iplug::FirstStartDriverOrder({"Dummy"}), (std::vector<int>{0}));
  EXPECT_TRUE(iplug::FirstStartDriverOrder({}).empty());
}

TEST(DeviceChoiceTest, AnInstrumentWithInputsGetsOnlyTheRatesBothDevicesOffer)
{
  const std::vector<AudioDeviceInfo> devices = {Device("mic", 2, 0, {44100, 48000, 96000}),
                                                Device("out", 0, 2, {48000, 96000, 192000})};
  EXPECT_EQ(iplug::CommonSampleRates(devices, 0, 1, true), (std::vector<int>{48000, 96000}));
  EXPECT_EQ(iplug::CommonSampleRates(devices, 0, 1, false), (std::vector<int>{48000, 96000, 192000}));
  EXPECT_TRUE(iplug::CommonSampleRates(devices, AudioStreamSetup::kNoDevice, 1, true).empty());
  // A device of the wrong direction is no device.
  EXPECT_TRUE(iplug::CommonSampleRates(devices, 1, 0, true).empty());
}

TEST(DeviceChoiceTest, RateChoiceKeepsTheStoredRateThenThePreferredThenTheFirstOffered)
{
  struct Case
  {
    std::vector<int> offered;
    int stored, preferred, expected;
  };
  const Case kCases[] = {
    {{44100, 48000}, 44100, 48000, 44100},
    {{44100, 48000}, 96000, 48000, 48000},
    {{44100, 48000}, 96000, 0, 44100},     // the device names no rate
    {{44100, 48000}, 96000, 88200, 44100}, // it names one it does not offer
    {{}, 96000, 48000, 96000},             // no list: the stored rate is tried
  };
  for (const Case& c : kCases)
    EXPECT_EQ(iplug::ChooseSampleRate(c.offered, c.stored, c.preferred), c.expected)
      << c.stored << " preferred " << c.preferred;
}

TEST(DeviceChoiceTest, ADefaultDeviceCountsOnlyWhenItHasChannelsOfThatDirection)
{
  const std::vector<AudioDeviceInfo> devices = {Device("mic", 2, 0, {}), Device("out", 0, 2, {})};
  EXPECT_EQ(iplug::ValidDefaultDevice(devices, 0, true), 0);
  EXPECT_EQ(iplug::ValidDefaultDevice(devices, 0, false), AudioStreamSetup::kNoDevice);
  EXPECT_EQ(iplug::ValidDefaultDevice(devices, 2, false), AudioStreamSetup::kNoDevice);
  EXPECT_EQ(iplug::ValidDefaultDevice(devices, -1, true), AudioStreamSetup::kNoDevice);
}

TEST(DeviceChoiceTest, InputChannelsTheDeviceLacksGiveWayToTheDefaultsAndTheStreamOpensNoMore)
{
  struct Case
  {
    int storedL, storedR, deviceInputs;
    int expectedL, expectedR, streamInputs;
  };
  const Case kCases[] = {
    {3, 4, 4, 3, 4, 4},
    {3, 9, 4, 3, 2, 3}, // the right channel beyond the device
    {2, 1, 1, 1, 1, 1}, // a mono device: both sides on its one channel
  };
  for (const Case& c : kCases)
  {
    const std::vector<AudioDeviceInfo> devices = {Device("mic", c.deviceInputs, 0, {}), Device("out", 0, 2, {})};
    iplug::AppState state;
    state.mAudioInChanL = c.storedL;
    state.mAudioInChanR = c.storedR;
    const AudioStreamSetup setup = iplug::ChooseStreamSetup(devices, state, 0, 1, 48000, 256);
    EXPECT_EQ(state.mAudioInChanL, c.expectedL) << c.storedL << "/" << c.storedR;
    EXPECT_EQ(state.mAudioInChanR, c.expectedR) << c.storedL << "/" << c.storedR;
    EXPECT_EQ(setup.mInputDevice, 0);
    EXPECT_EQ(setup.mInputChannels, c.streamInputs) << c.storedL << "/" << c.storedR;
  }
}

} // namespace
