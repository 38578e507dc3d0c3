#include "kit/app/DeviceChoice.h"

#include <algorithm>

namespace iplug
{

std::vector<int> FirstStartDriverOrder(const std::vector<std::string>& driverNames)
{
  std::vector<int> order;
  for (const char* name : kFirstStartDrivers)
  {
    const int idx = DriverIndex(driverNames, name);
    if (idx >= 0)
      order.push_back(idx);
  }
  for (int idx = 0; idx < static_cast<int>(driverNames.size()); ++idx)
    if (std::find(order.begin(), order.end(), idx) == order.end())
      order.push_back(idx);
  return order;
}

bool OffersOutput(const std::vector<AudioDeviceInfo>& devices)
{
  return std::any_of(devices.begin(), devices.end(), [](const AudioDeviceInfo& d) { return d.mOutputs > 0; });
}

int DriverIndex(const std::vector<std::string>& driverNames, const std::string& name)
{
  const auto it = std::find(driverNames.begin(), driverNames.end(), name);
  return it == driverNames.end() ? -1 : static_cast<int>(it - driverNames.begin());
}

int DeviceChannels(const std::vector<AudioDeviceInfo>& devices, int device, bool input)
{
  if (device < 0 || device >= static_cast<int>(devices.size()))
    return 0;
  const AudioDeviceInfo& d = devices[static_cast<size_t>(device)];
  return input ? d.mInputs : d.mOutputs;
}

int FindDevice(const std::vector<AudioDeviceInfo>& devices, const std::string& name, bool input)
{
  for (size_t i = 0; i < devices.size(); ++i)
    if (devices[i].mName == name && DeviceChannels(devices, static_cast<int>(i), input) > 0)
      return static_cast<int>(i);
  return AudioStreamSetup::kNoDevice;
}

int ValidDefaultDevice(const std::vector<AudioDeviceInfo>& devices, int device, bool input)
{
  return DeviceChannels(devices, device, input) > 0 ? device : AudioStreamSetup::kNoDevice;
}

std::vector<std::string> DeviceNames(const std::vector<AudioDeviceInfo>& devices, bool input)
{
  std::vector<std::string> names;
  for (const AudioDeviceInfo& d : devices)
    if ((input ? d.mInputs : d.mOutputs) > 0)
      names.push_back(d.mName);
  return names;
}

std::vector<int> CommonSampleRates(const std::vector<AudioDeviceInfo>& devices, int input, int output, bool needsInput)
{
  if (DeviceChannels(devices, output, false) <= 0)
    return {};
  std::vector<int> rates = devices[static_cast<size_t>(output)].mSampleRates;
  if (needsInput)
  {
    if (DeviceChannels(devices, input, true) <= 0)
      return {};
    const std::vector<int>& inRates = devices[static_cast<size_t>(input)].mSampleRates;
    std::erase_if(rates, [&](int r) { return std::find(inRates.begin(), inRates.end(), r) == inRates.end(); });
  }
  return rates;
}

int ChooseSampleRate(const std::vector<int>& offered, int stored, int preferred)
{
  // A driver such as JACK offers only its server's rate; a stored rate it lacks would fail.
  if (offered.empty() || std::find(offered.begin(), offered.end(), stored) != offered.end())
    return stored;
  return std::find(offered.begin(), offered.end(), preferred) != offered.end() ? preferred : offered.front();
}

int DeviceChannel(int stored, int def, int deviceChannels)
{
  const int channels = std::max(deviceChannels, 1);
  return stored >= 1 && stored <= channels ? stored : std::min(def, channels);
}

AudioStreamSetup ChooseStreamSetup(const std::vector<AudioDeviceInfo>& devices, AppState& state, int input, int output,
                                   int sampleRate, int bufferFrames)
{
  const AppState defaults;
  const int outputs = DeviceChannels(devices, output, false);
  state.mAudioOutChanL = DeviceChannel(state.mAudioOutChanL, defaults.mAudioOutChanL, outputs);
  state.mAudioOutChanR = DeviceChannel(state.mAudioOutChanR, defaults.mAudioOutChanR, outputs);
  AudioStreamSetup setup;
  setup.mOutputDevice = output;
  setup.mOutputChannels = std::max(state.mAudioOutChanL, state.mAudioOutChanR);
  if (input >= 0 && input < static_cast<int>(devices.size()))
  {
    const int inputs = DeviceChannels(devices, input, true);
    state.mAudioInChanL = DeviceChannel(state.mAudioInChanL, defaults.mAudioInChanL, inputs);
    state.mAudioInChanR = DeviceChannel(state.mAudioInChanR, defaults.mAudioInChanR, inputs);
    setup.mInputDevice = input;
    setup.mInputChannels = std::min(std::max(state.mAudioInChanL, state.mAudioInChanR), inputs);
  }
  setup.mSampleRate = sampleRate;
  setup.mBufferFrames = bufferFrames;
  return setup;
}

} // namespace iplug
