// settings.ini on arbitrary bytes. Besides the sanitizers' checks: every value read lies within
// what the device layer takes, and the set-up read, written back into the same file (its other
// lines kept), reads back unchanged.
#include "fuzz/settings/FuzzFolder.h"
#include "kit/app/AppDevices.h"
#include "kit/app/AppSettingsFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const std::string path = fuzz_settings::FuzzFolder() + "/settings.ini";
  fuzz_settings::WriteInput(path, data, size);
  const iplug::AppState read = iplug::ReadAppSettings(path);
  if (read.mBufferSize < 1 || read.mBufferSize > iplug::AudioStreamSetup::kMaxBufferFrames || read.mAudioSR < 1 ||
      read.mAudioInChanL < 1 || read.mAudioInChanR < 1 || read.mAudioOutChanL < 1 || read.mAudioOutChanR < 1 ||
      read.mMidiInChan < 0 || read.mMidiInChan > iplug::kNumMidiChannels || read.mMidiOutChan < 0 ||
      read.mMidiOutChan > iplug::kNumMidiChannels)
    std::abort();
  iplug::WriteAppSettings(read, path);
  if (!(iplug::ReadAppSettings(path) == read))
    std::abort();
  return 0;
}
