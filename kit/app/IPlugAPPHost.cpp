#include "kit/app/IPlugAPPHost.h"

#include "kit/app/DeviceChoice.h"
#include "kit/iplug/IPlugPaths.h"
#include "kit/swell/swell.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace iplug
{
namespace
{

constexpr const char* kCheckAudioSettings = "Please check the audio settings";

// Longest message about an unwritable folder.
constexpr int kMaxMessageLength = 1024;

} // namespace

std::unique_ptr<IPlugAPPHost> IPlugAPPHost::sInstance;

IPlugAPPHost* IPlugAPPHost::Create()
{
  sInstance.reset(new IPlugAPPHost());
  return sInstance.get();
}

IPlugAPPHost::IPlugAPPHost()
  : mDevices(MakeAppDeviceLayer())
{
  InstanceInfo info;
  info.pAppHost = this;
  std::unique_ptr<IPlugAPIBase> plug(MakePlug(info));
  mPlug.reset(dynamic_cast<IPlugAPP*>(plug.get()));
  if (!mPlug)
    throw std::logic_error("IPlugAPPHost: the plug-in is not built as an application");
  plug.release();
  mRenderer = std::make_unique<BlockRenderer>(*mPlug);
  mDevices->SetErrorSink([this](const std::string& text) { ReportDeviceError(text); });
  mDriverNames = mDevices->AudioDriverNames();
  mXrunTimer = Timer::Create([this](Timer&) { ReportXruns(); }, kXrunReportIntervalMs);
}

IPlugAPPHost::~IPlugAPPHost()
{
  EndAudio();
  mAudioDriver.reset();
  if (mMidiIn)
    mMidiIn->ClosePort();
  if (mMidiOut)
    mMidiOut->ClosePort();
  mMidiIn.reset();
  mMidiOut.reset();
}

bool IPlugAPPHost::Init()
{
  mPlug->SetHost(kHostName);

  WDL_String folder;
  INIPath(folder, mPlug->GetProductName());
  std::error_code error;
  std::filesystem::create_directories(folder.Get(), error);
  const bool made = !error && std::filesystem::is_directory(folder.Get(), error);
  // The autosave lies in the folder above the settings folder.
  const std::string autosaveFolder = std::filesystem::path(folder.Get()).parent_path().string();
  if (!made || access(folder.Get(), W_OK | X_OK) != 0)
    ReportUnwritableConfig(folder.Get());
  else if (access(autosaveFolder.c_str(), W_OK | X_OK) != 0)
    ReportUnwritableConfig(autosaveFolder);
  if (!made)
    return false;
  mSettingsPath = std::string(folder.Get()) + "/" + kSettingsFileName;

  mState = ReadAppSettings(mSettingsPath);
  mMidiInChanFilter.store(mState.mMidiInChan, std::memory_order_relaxed);
  UpdateINI();
  if (!NoDeviceMode() && DriverIndex(mDriverNames, mState.mAudioDriver) < 0)
    ChooseFirstStartDriver();

  TryToChangeAudioDriverType();
  ProbeAudioIO();
  InitMidi();
  ProbeMidiIO();
  SelectMIDIDevice(kInput, mState.mMidiInDev.c_str());
  SelectMIDIDevice(kOutput, mState.mMidiOutDev.c_str());

  mPlug->OnParamReset(kReset);
  mPlug->SetActive(true);
  return true;
}

void IPlugAPPHost::ReportUnwritableConfig(const std::string& folder) const
{
  WDL_String text;
  text.SetFormatted(kMaxMessageLength, "The folder %s cannot be written: settings and autosave cannot be kept.",
                    folder.c_str());
  std::fprintf(stderr, "%s\n", text.Get());
  if (mScreenshotPath.GetLength() == 0)
    MessageBox(nullptr, text.Get(), mPlug->GetProductName(), MB_OK);
}

void IPlugAPPHost::UpdateINI()
{
  if (!mSettingsPath.empty())
    WriteAppSettings(mState, mSettingsPath);
}

void IPlugAPPHost::ChooseFirstStartDriver()
{
  for (int idx : FirstStartDriverOrder(mDriverNames))
  {
    std::unique_ptr<AudioDriver> driver = mDevices->CreateAudioDriver(idx);
    if (!driver || !OffersOutput(driver->ListDevices()))
      continue;
    mState.mAudioDriver = mDriverNames[static_cast<size_t>(idx)];
    // The driver's default devices are taken when audio starts, in place of names it lacks.
    mState.mAudioInDev.clear();
    mState.mAudioOutDev.clear();
    UpdateINI();
    return;
  }
  std::fprintf(stderr, "No audio driver offers an output device.\n");
}

bool IPlugAPPHost::TryToChangeAudioDriverType()
{
  EndAudio();
  mAudioDriver.reset();
  mXrunsReported = 0;
  if (NoDeviceMode())
    return true;
  const int idx = DriverIndex(mDriverNames, mState.mAudioDriver);
  if (idx < 0)
    return false;
  mAudioDriver = mDevices->CreateAudioDriver(idx);
  return mAudioDriver != nullptr;
}

void IPlugAPPHost::ProbeAudioIO()
{
  mAudioDevices.clear();
  mDefaultInputDev = AudioStreamSetup::kNoDevice;
  mDefaultOutputDev = AudioStreamSetup::kNoDevice;
  if (!mAudioDriver)
    return;
  mAudioDevices = mAudioDriver->ListDevices();
  mDefaultInputDev = ValidDefaultDevice(mAudioDevices, mAudioDriver->DefaultInputDevice(), true);
  mDefaultOutputDev = ValidDefaultDevice(mAudioDevices, mAudioDriver->DefaultOutputDevice(), false);
}

std::vector<std::string> IPlugAPPHost::GetAudioInputNames() const { return DeviceNames(mAudioDevices, true); }

std::vector<std::string> IPlugAPPHost::GetAudioOutputNames() const { return DeviceNames(mAudioDevices, false); }

bool IPlugAPPHost::PlugTakesInput() const { return mPlug->MaxNChannels(kInput) > 0; }

std::vector<int> IPlugAPPHost::GetCommonSampleRates() const
{
  return CommonSampleRates(mAudioDevices, FindDevice(mAudioDevices, mState.mAudioInDev, true),
                           FindDevice(mAudioDevices, mState.mAudioOutDev, false), PlugTakesInput());
}

int IPlugAPPHost::StoredDeviceOrDefault(bool input, bool& changed)
{
  std::string& name = input ? mState.mAudioInDev : mState.mAudioOutDev;
  const int found = FindDevice(mAudioDevices, name, input);
  const int def = input ? mDefaultInputDev : mDefaultOutputDev;
  if (found >= 0 || def < 0)
    return found;
  name = mAudioDevices[static_cast<size_t>(def)].mName;
  changed = true;
  return def;
}

bool IPlugAPPHost::TryToChangeAudio()
{
  if (NoDeviceMode())
    return true;
  if (!mAudioDriver)
  {
    MessageBox(nullptr, kCheckAudioSettings, "Error", MB_OK);
    return false;
  }

  // An instrument without inputs opens no input; its input device is still kept, so that
  // the set-up reads whole.
  const bool needsInput = PlugTakesInput();
  bool changed = false;
  const int in = StoredDeviceOrDefault(true, changed);
  const int out = StoredDeviceOrDefault(false, changed);
  if ((needsInput && in < 0) || out < 0)
  {
    if (changed)
      UpdateINI();
    MessageBox(nullptr, kCheckAudioSettings, "Error", MB_OK);
    return false;
  }
  const int rate = ChooseSampleRate(GetCommonSampleRates(), mState.mAudioSR,
                                    mAudioDevices[static_cast<size_t>(out)].mPreferredSampleRate);
  if (rate != mState.mAudioSR)
  {
    mState.mAudioSR = rate;
    changed = true;
  }
  if (changed)
    UpdateINI();
  return InitAudio(needsInput ? in : AudioStreamSetup::kNoDevice, out, rate, mState.mBufferSize);
}

bool IPlugAPPHost::InitAudio(int inputDevice, int outputDevice, int sampleRate, int bufferFrames)
{
  EndAudio();
  if (!mAudioDriver || outputDevice < 0 || outputDevice >= static_cast<int>(mAudioDevices.size()))
    return false;

  const AudioStreamSetup setup =
    ChooseStreamSetup(mAudioDevices, mState, inputDevice, outputDevice, sampleRate, bufferFrames);
  mPlug->SetBlockSize(kProcessingBlockSize);
  mPlug->SetSampleRate(sampleRate);
  mPlug->SetChannelConnections(kOutput, 0, mPlug->MaxNChannels(kOutput), true);
  mPlug->OnReset();

  mRenderer->Prepare(mState.mAudioOutChanL - 1, mState.mAudioOutChanR - 1);
  // The device may take another buffer size; the renderer's blocks fit any.
  int takenFrames = bufferFrames;
  if (!mAudioDriver->OpenStream(setup, takenFrames, &IPlugAPPHost::AudioCallback, this))
    return false;
  if (!mAudioDriver->StartStream())
  {
    mAudioDriver->CloseStream();
    return false;
  }
  return true;
}

void IPlugAPPHost::EndAudio()
{
  if (!mAudioDriver)
    return;
  if (mAudioDriver->IsStreamRunning())
  {
    mRenderer->RequestEnd();
    for (int i = 0; i < kMaxAudioEndWaits && !mRenderer->IsDone(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(kAudioEndWaitMs));
    mAudioDriver->AbortStream();
  }
  mAudioDriver->CloseStream();
}

void IPlugAPPHost::ReportXruns()
{
  if (!mAudioDriver)
    return;
  const std::uint64_t total = mAudioDriver->XrunCount();
  if (total <= mXrunsReported)
    return;
  std::fprintf(stderr, "Audio underruns: %llu in the last second, %llu in all\n",
               static_cast<unsigned long long>(total - mXrunsReported), static_cast<unsigned long long>(total));
  mXrunsReported = total;
}

void IPlugAPPHost::ReportDeviceError(const std::string& text) const { std::fprintf(stderr, "%s\n", text.c_str()); }

void IPlugAPPHost::AudioCallback(double* outputs, int nOutputs, const double*, int, int nFrames, void* user)
{
  static_cast<IPlugAPPHost*>(user)->mRenderer->Render(outputs, nOutputs, nFrames);
}

} // namespace iplug
