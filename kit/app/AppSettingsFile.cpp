#include "kit/app/AppSettingsFile.h"

#include "kit/app/AppDevices.h"
#include "kit/swell/swell.h"

#include <charconv>
#include <optional>

namespace iplug
{
namespace
{

constexpr const char* kAudioSection = "audio";
constexpr const char* kMidiSection = "midi";

// Longest value read from the settings file.
constexpr int kMaxSettingLength = 1024;

// A device channel, from 1; whether the device has it is seen when the stream opens.
bool IsChannel(int value) { return value >= 1; }

bool IsMidiChannel(int value) { return value >= 0 && value <= kNumMidiChannels; }

// Any size the device layer asks a device for, whether or not the dialog lists it.
bool IsBufferSize(int value) { return value >= 1 && value <= AudioStreamSetup::kMaxBufferFrames; }

// Any rate; whether the device has it is seen when the stream opens.
bool IsSampleRate(int value) { return value >= 1; }

// One key of the file: a text, or a number with the values it may take. The table's order is
// the file's.
struct SettingKey
{
  const char* mSection;
  const char* mKey;
  std::string AppState::*mText = nullptr;
  int AppState::*mNumber = nullptr;
  bool (*mAccepts)(int value) = nullptr;
};

constexpr std::array<SettingKey, 13> kKeys = {{
  {kAudioSection, "driver", &AppState::mAudioDriver},
  {kAudioSection, "indev", &AppState::mAudioInDev},
  {kAudioSection, "outdev", &AppState::mAudioOutDev},
  {kAudioSection, "in1", nullptr, &AppState::mAudioInChanL, IsChannel},
  {kAudioSection, "in2", nullptr, &AppState::mAudioInChanR, IsChannel},
  {kAudioSection, "out1", nullptr, &AppState::mAudioOutChanL, IsChannel},
  {kAudioSection, "out2", nullptr, &AppState::mAudioOutChanR, IsChannel},
  {kAudioSection, "sr", nullptr, &AppState::mAudioSR, IsSampleRate},
  {kAudioSection, "buffer", nullptr, &AppState::mBufferSize, IsBufferSize},
  {kMidiSection, "indev", &AppState::mMidiInDev},
  {kMidiSection, "outdev", &AppState::mMidiOutDev},
  {kMidiSection, "inchan", nullptr, &AppState::mMidiInChan, IsMidiChannel},
  {kMidiSection, "outchan", nullptr, &AppState::mMidiOutChan, IsMidiChannel},
}};

std::string ReadText(const char* section, const char* key, const std::string& def, const std::string& path)
{
  char buffer[kMaxSettingLength];
  GetPrivateProfileString(section, key, def.c_str(), buffer, sizeof buffer, path.c_str());
  return buffer;
}

// The value as a whole decimal number ("512abc", "0x200", "5e2" and an empty value are none).
std::optional<int> ReadNumber(const char* section, const char* key, const std::string& path)
{
  const std::string text = ReadText(section, key, "", path);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

} // namespace

AppState ReadAppSettings(const std::string& path)
{
  AppState state;
  for (const SettingKey& k : kKeys)
  {
    if (k.mText)
    {
      state.*k.mText = ReadText(k.mSection, k.mKey, state.*k.mText, path);
      continue;
    }
    const std::optional<int> value = ReadNumber(k.mSection, k.mKey, path);
    if (value && k.mAccepts(*value))
      state.*k.mNumber = *value;
  }
  return state;
}

void WriteAppSettings(const AppState& state, const std::string& path)
{
  std::array<std::string, kKeys.size()> values;
  std::array<SWELL_ProfileString, kKeys.size()> strings;
  for (size_t i = 0; i < kKeys.size(); ++i)
  {
    const SettingKey& k = kKeys[i];
    values[i] = k.mText ? state.*k.mText : std::to_string(state.*k.mNumber);
    strings[i] = {k.mSection, k.mKey, values[i].c_str()};
  }
  SWELL_WritePrivateProfileStrings(strings.data(), static_cast<int>(strings.size()), path.c_str());
}

} // namespace iplug
