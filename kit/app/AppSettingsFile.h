// The standalone host's device set-up and its settings file "settings.ini" ([audio] and
// [midi]). Devices and MIDI ports are kept by name, exactly (blanks, line breaks and all); a
// driver's device indices are not stable. Reading keeps any value the device layer can take,
// also one the Preferences dialog does not list (its list then shows no selection): only what
// no device could take (a buffer size or rate below 1, a buffer above the device layer's
// largest, a channel below 1, a MIDI channel above 16, text where a number belongs) falls back
// to the default of that key. The whole set-up is written with one replacement of the file.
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
