// The standalone host's device set-up and its settings file "settings.ini" ([audio] and
// [midi]). Devices and MIDI ports are kept by name; a driver's device indices are not stable.
// Reading takes only values the Preferences dialog could have written: anything else (a
// buffer size the dialog does not offer, a rate no device can have, a channel below 1, text
// where a number belongs) falls back to the default of that key.
#pragma once

#include <array>
#include <string>

namespace iplug
{

inline constexpr int kNumMidiChannels = 16;
inline constexpr const char* kMidiOff = "off";

// The Preferences dialog's buffer sizes, in frames.
inline constexpr std::array<const char*, 11> kBufferSizeOptions = {"32",  "64",   "96",   "128",  "192", "256",
                                                                   "512", "1024", "2048", "4096", "8192"};
// The sampling rates a device can offer through the audio library. A JACK server may run at
// another rate; a stored rate the device lacks gives way to the device's own when audio starts.
inline constexpr std::array<int, 14> kSampleRateOptions = {4000,  5512,  8000,  9600,  11025, 16000,  22050,
                                                           32000, 44100, 48000, 88200, 96000, 176400, 192000};

// The host's device set-up, as the settings file and the Preferences dialog hold it.
struct AppState
{
  static constexpr int kDefaultSampleRate = 44100;
  static constexpr int kDefaultBufferSize = 512;

  std::string mAudioDriver; // a driver type's name; empty until one is chosen
  std::string mAudioInDev;
  std::string mAudioOutDev;
  int mAudioInChanL = 1; // device channels, from 1
  int mAudioInChanR = 2;
  int mAudioOutChanL = 1;
  int mAudioOutChanR = 2;
  int mAudioSR = kDefaultSampleRate;
  int mBufferSize = kDefaultBufferSize;
  std::string mMidiInDev = kMidiOff; // "off", the virtual port, or a port's name part
  std::string mMidiOutDev = kMidiOff;
  int mMidiInChan = 0; // 0: all channels, else 1 .. 16
  int mMidiOutChan = 0;

  bool operator==(const AppState&) const = default;
};

// The set-up in the file at path; a missing file or key gives the defaults.
AppState ReadAppSettings(const std::string& path);
// Writes every key of the set-up to the file at path.
void WriteAppSettings(const AppState& state, const std::string& path);

} // namespace iplug
