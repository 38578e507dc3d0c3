// How the standalone host picks its driver, devices, rate and channels from what a driver
// lists: plain functions over device lists, so that every rule can be tried without a device
// layer. Device indices are positions in the list given, or AudioStreamSetup::kNoDevice.
#pragma once

#include "kit/app/AppDevices.h"
#include "kit/app/AppSettingsFile.h"

#include <array>
#include <string>
#include <vector>

namespace iplug
{

// The first start takes the first of these that offers an output device.
inline constexpr std::array<const char*, 3> kFirstStartDrivers = {"JACK", "PulseAudio", "ALSA"};

// The order in which a first start tries the driver types: the preferred ones the library
// has, then the library's others in its order. Answers indices into driverNames.
std::vector<int> FirstStartDriverOrder(const std::vector<std::string>& driverNames);

// Whether a driver's devices include one with outputs; a JACK driver lists none while no
// server runs.
bool OffersOutput(const std::vector<AudioDeviceInfo>& devices);

// The index of a driver type by name, or -1.
int DriverIndex(const std::vector<std::string>& driverNames, const std::string& name);

// The first device of that name with channels of that direction.
int FindDevice(const std::vector<AudioDeviceInfo>& devices, const std::string& name, bool input);

// A default device the driver named, when it exists and has channels of that direction.
int ValidDefaultDevice(const std::vector<AudioDeviceInfo>& devices, int device, bool input);

// Names of the devices with channels of that direction, in list order.
std::vector<std::string> DeviceNames(const std::vector<AudioDeviceInfo>& devices, bool input);

// The channels of that direction a device has; 0 for kNoDevice.
int DeviceChannels(const std::vector<AudioDeviceInfo>& devices, int device, bool input);

// The rates both devices offer, or the output's alone when no input is needed; empty when a
// needed device is missing.
std::vector<int> CommonSampleRates(const std::vector<AudioDeviceInfo>& devices, int input, int output, bool needsInput);

// The stored rate when the devices offer it (or offer no list); else the output's preferred
// rate when offered; else the first offered.
int ChooseSampleRate(const std::vector<int>& offered, int stored, int preferred);

// The stored channel when the device has it, else the default channel (or the device's last).
int DeviceChannel(int stored, int def, int deviceChannels);

// The stream on an output device and, when input is one of the list's, an input device. The
// stored channels give way to the defaults where the device lacks them (a number the dialog
// would not offer); the state keeps what the stream then uses, so that the dialog shows it.
AudioStreamSetup ChooseStreamSetup(const std::vector<AudioDeviceInfo>& devices, AppState& state, int input, int output,
                                   int sampleRate, int bufferFrames);

} // namespace iplug
