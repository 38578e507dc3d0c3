// Ids of the Preferences dialog's controls that the host's dialog procedure drives. The
// application's dialog resource gives its controls these ids.
#pragma once

namespace iplug
{
enum EPrefsControl
{
  kPrefsOK = 1,
  kPrefsCancel = 2,
  kPrefsAudioDriver = 40009,
  kPrefsAudioInDev = 40010,
  kPrefsAudioOutDev = 40011,
  kPrefsBufferSize = 40012,
  kPrefsSampleRate = 40013,
  kPrefsAudioInL = 40014,
  kPrefsAudioInR = 40015,
  kPrefsAudioOutR = 40016,
  kPrefsAudioOutL = 40017,
  kPrefsMidiInDev = 40018,
  kPrefsMidiOutDev = 40019,
  kPrefsMidiInChan = 40020,
  kPrefsMidiOutChan = 40021,
  kPrefsAudioSettingsTool = 40022,
  kPrefsApply = 40024,
};
} // namespace iplug
