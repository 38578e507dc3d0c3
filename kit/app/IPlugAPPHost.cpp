#include "kit/app/IPlugAPPHost.h"

#include "kit/iplug/IPlugPaths.h"
#include "kit/swell/swell.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <thread>

namespace iplug
{
namespace
{

// Sections and keys of the settings file.
constexpr const char* kAudioSection = "audio";
constexpr const char* kMidiSection = "midi";
constexpr const char* kKeyDriver = "driver";
constexpr const char* kKeyInDev = "indev";
constexpr const char* kKeyOutDev = "outdev";
constexpr const char* kKeyInL = "in1";
constexpr const char* kKeyInR = "in2";
constexpr const char* kKeyOutL = "out1";
constexpr const char* kKeyOutR = "out2";
constexpr const char* kKeyRate = "sr";
constexpr const char* kKeyBuffer = "buffer";
constexpr const char* kKeyInChan = "inchan";
constexpr const char* kKeyOutChan = "outchan";

constexpr const char* kCheckAudioSettings = "Please check the audio settings";

// Longest value read from the settings file.
constexpr int kMaxSettingLength = 1024;

std::string ReadString(const char* section, const char* key, const std::string& def, const std::string& file)
{
  char buffer[kMaxSettingLength];
  GetPrivateProfileString(section, key, def.c_str(), buffer, sizeof buffer, file.c_str());
  return buffer;
}

// The value as a whole decimal number ("512abc", "0x200", "5e2" and an empty value are none).
std::optional<int> ReadNumber(const char* section, const char* key, const std::string& file)
{
  const std::string text = ReadString(section, key, "", file);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

// A number within [lo, hi], or def for anything else.
int ReadInRange(const char* section, const char* key, int def, int lo, int hi, const std::string& file)
{
  const std::optional<int> value = ReadNumber(section, key, file);
  return value && *value >= lo && *value <= hi ? *value : def;
}

// A device channel, from 1; whether the device has it is seen when the stream opens.
int ReadChannel(const char* section, const char* key, int def, const std::string& file)
{
  return ReadInRange(section, key, def, 1, std::numeric_limits<int>::max(), file);
}

// One of the buffer sizes the Preferences dialog offers, or def for anything else.
int ReadBufferSize(const char* section, const char* key, int def, const std::string& file)
{
  const std::optional<int> value = ReadNumber(section, key, file);
  for (const char* option : kBufferSizeOptions)
    if (value && std::to_string(*value) == option)
      return *value;
  return def;
}

// One of the rates a device can offer, or def for anything else.
int ReadSampleRate(const char* section, const char* key, int def, const std::string& file)
{
  const std::optional<int> value = ReadNumber(section, key, file);
  const bool offered = value && std::find(kSampleRateOptions.begin(), kSampleRateOptions.end(), *value) !=
                                  kSampleRateOptions.end();
  return offered ? *value : def;
}

// The stored channel when the device has it, else the default channel (or the device's last).
int DeviceChannel(int stored, int def, int deviceChannels)
{
  const int channels = std::max(deviceChannels, 1);
  return stored >= 1 && stored <= channels ? stored : std::min(def, channels);
}

void WriteString(const char* section, const char* key, const std::string& value, const std::string& file)
{
  WritePrivateProfileString(section, key, value.c_str(), file.c_str());
}

void WriteInt(const char* section, const char* key, int value, const std::string& file)
{
  WriteString(section, key, std::to_string(value), file);
}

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
  mIPlug.reset(dynamic_cast<IPlugAPP*>(plug.get()));
  if (!mIPlug)
    throw std::logic_error("IPlugAPPHost: the plug-in is not built as an application");
  plug.release();
  mDevices->SetErrorSink([this](const std::string& text) { ReportDeviceError(text); });
  mDriverNames = mDevices->AudioDriverNames();
  for (int c = 0; c < kMaxNChannels; ++c)
  {
    mOutPtrs[static_cast<size_t>(c)] = mBlockOut[static_cast<size_t>(c)].data();
    mInPtrs[static_cast<size_t>(c)] = mSilentInput.data();
  }
  mXrunTimer = Timer::Create([this](Timer&) { ReportXruns(); }, kXrunReportIntervalMs);
}

IPlugAPPHost::~IPlugAPPHost()
{
  EndAudio();
  mDAC.reset();
  if (mMidiIn)
    mMidiIn->ClosePort();
  if (mMidiOut)
    mMidiOut->ClosePort();
  mMidiIn.reset();
  mMidiOut.reset();
}

bool IPlugAPPHost::Init()
{
  mIPlug->SetHost(kHostName);

  WDL_String folder;
  INIPath(folder, mIPlug->GetProductName());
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
  mINIPath = std::string(folder.Get()) + "/" + kSettingsFileName;

  ReadINI();
  UpdateINI();
  if (!NoDeviceMode() && DriverIndex(mState.mAudioDriver) < 0)
    ChooseFirstStartDriver();

  TryToChangeAudioDriverType();
  ProbeAudioIO();
  InitMidi();
  ProbeMidiIO();
  SelectMIDIDevice(kInput, mState.mMidiInDev.c_str());
  SelectMIDIDevice(kOutput, mState.mMidiOutDev.c_str());

  mIPlug->OnParamReset(kReset);
  mIPlug->SetActive(true);
  return true;
}

void IPlugAPPHost::ReadINI()
{
  const AppState defaults;
  const std::string& f = mINIPath;
  mState.mAudioDriver = ReadString(kAudioSection, kKeyDriver, defaults.mAudioDriver, f);
  mState.mAudioInDev = ReadString(kAudioSection, kKeyInDev, defaults.mAudioInDev, f);
  mState.mAudioOutDev = ReadString(kAudioSection, kKeyOutDev, defaults.mAudioOutDev, f);
  mState.mAudioInChanL = ReadChannel(kAudioSection, kKeyInL, defaults.mAudioInChanL, f);
  mState.mAudioInChanR = ReadChannel(kAudioSection, kKeyInR, defaults.mAudioInChanR, f);
  mState.mAudioOutChanL = ReadChannel(kAudioSection, kKeyOutL, defaults.mAudioOutChanL, f);
  mState.mAudioOutChanR = ReadChannel(kAudioSection, kKeyOutR, defaults.mAudioOutChanR, f);
  mState.mAudioSR = ReadSampleRate(kAudioSection, kKeyRate, defaults.mAudioSR, f);
  mState.mBufferSize = ReadBufferSize(kAudioSection, kKeyBuffer, defaults.mBufferSize, f);
  mState.mMidiInDev = ReadString(kMidiSection, kKeyInDev, defaults.mMidiInDev, f);
  mState.mMidiOutDev = ReadString(kMidiSection, kKeyOutDev, defaults.mMidiOutDev, f);
  mState.mMidiInChan = ReadInRange(kMidiSection, kKeyInChan, defaults.mMidiInChan, 0, kNumMidiChannels, f);
  mState.mMidiOutChan = ReadInRange(kMidiSection, kKeyOutChan, defaults.mMidiOutChan, 0, kNumMidiChannels, f);
  mMidiInChanFilter.store(mState.mMidiInChan, std::memory_order_relaxed);
}

void IPlugAPPHost::ReportUnwritableConfig(const std::string& folder) const
{
  WDL_String text;
  text.SetFormatted(kMaxSettingLength, "The folder %s cannot be written: settings and autosave cannot be kept.",
                    folder.c_str());
  std::fprintf(stderr, "%s\n", text.Get());
  if (mScreenshotPath.GetLength() == 0)
    MessageBox(nullptr, text.Get(), mIPlug->GetProductName(), MB_OK);
}

void IPlugAPPHost::UpdateINI()
{
  if (mINIPath.empty())
    return;
  const std::string& f = mINIPath;
  WriteString(kAudioSection, kKeyDriver, mState.mAudioDriver, f);
  WriteString(kAudioSection, kKeyInDev, mState.mAudioInDev, f);
  WriteString(kAudioSection, kKeyOutDev, mState.mAudioOutDev, f);
  WriteInt(kAudioSection, kKeyInL, mState.mAudioInChanL, f);
  WriteInt(kAudioSection, kKeyInR, mState.mAudioInChanR, f);
  WriteInt(kAudioSection, kKeyOutL, mState.mAudioOutChanL, f);
  WriteInt(kAudioSection, kKeyOutR, mState.mAudioOutChanR, f);
  WriteInt(kAudioSection, kKeyRate, mState.mAudioSR, f);
  WriteInt(kAudioSection, kKeyBuffer, mState.mBufferSize, f);
  WriteString(kMidiSection, kKeyInDev, mState.mMidiInDev, f);
  WriteString(kMidiSection, kKeyOutDev, mState.mMidiOutDev, f);
  WriteInt(kMidiSection, kKeyInChan, mState.mMidiInChan, f);
  WriteInt(kMidiSection, kKeyOutChan, mState.mMidiOutChan, f);
}

int IPlugAPPHost::DriverIndex(const std::string& name) const
{
  const auto it = std::find(mDriverNames.begin(), mDriverNames.end(), name);
  return it == mDriverNames.end() ? -1 : static_cast<int>(it - mDriverNames.begin());
}

void IPlugAPPHost::ChooseFirstStartDriver()
{
  std::vector<std::string> order(kFirstStartDrivers.begin(), kFirstStartDrivers.end());
  for (const std::string& name : mDriverNames)
    if (std::find(order.begin(), order.end(), name) == order.end())
      order.push_back(name);

  for (const std::string& name : order)
  {
    const int idx = DriverIndex(name);
    if (idx < 0)
      continue;
    // A JACK driver lists devices only while a server runs, so it is passed over otherwise.
    std::unique_ptr<AudioDriver> driver = mDevices->CreateAudioDriver(idx);
    if (!driver)
      continue;
    const std::vector<AudioDeviceInfo> devices = driver->ListDevices();
    if (std::none_of(devices.begin(), devices.end(), [](const AudioDeviceInfo& d) { return d.mOutputs > 0; }))
      continue;
    mState.mAudioDriver = name;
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
  mDAC.reset();
  mXrunsReported = 0;
  if (NoDeviceMode())
    return true;
  const int idx = DriverIndex(mState.mAudioDriver);
  if (idx < 0)
    return false;
  mDAC = mDevices->CreateAudioDriver(idx);
  return mDAC != nullptr;
}

void IPlugAPPHost::ProbeAudioIO()
{
  mAudioDevices.clear();
  mDefaultInputDev = AudioStreamSetup::kNoDevice;
  mDefaultOutputDev = AudioStreamSetup::kNoDevice;
  if (!mDAC)
    return;
  mAudioDevices = mDAC->ListDevices();
  const auto valid = [this](int idx, bool input) {
    if (idx < 0 || idx >= static_cast<int>(mAudioDevices.size()))
      return false;
    const AudioDeviceInfo& d = mAudioDevices[static_cast<size_t>(idx)];
    return (input ? d.mInputs : d.mOutputs) > 0;
  };
  const int defaultIn = mDAC->DefaultInputDevice();
  const int defaultOut = mDAC->DefaultOutputDevice();
  mDefaultInputDev = valid(defaultIn, true) ? defaultIn : AudioStreamSetup::kNoDevice;
  mDefaultOutputDev = valid(defaultOut, false) ? defaultOut : AudioStreamSetup::kNoDevice;
}

std::vector<std::string> IPlugAPPHost::GetAudioInputNames() const
{
  std::vector<std::string> names;
  for (const AudioDeviceInfo& d : mAudioDevices)
    if (d.mInputs > 0)
      names.push_back(d.mName);
  return names;
}

std::vector<std::string> IPlugAPPHost::GetAudioOutputNames() const
{
  std::vector<std::string> names;
  for (const AudioDeviceInfo& d : mAudioDevices)
    if (d.mOutputs > 0)
      names.push_back(d.mName);
  return names;
}

int IPlugAPPHost::FindDevice(const std::string& name, bool input) const
{
  for (size_t i = 0; i < mAudioDevices.size(); ++i)
  {
    const AudioDeviceInfo& d = mAudioDevices[i];
    if (d.mName == name && (input ? d.mInputs : d.mOutputs) > 0)
      return static_cast<int>(i);
  }
  return AudioStreamSetup::kNoDevice;
}

bool IPlugAPPHost::PlugTakesInput() const { return mIPlug->MaxNChannels(kInput) > 0; }

std::vector<int> IPlugAPPHost::GetCommonSampleRates() const
{
  const int in = FindDevice(mState.mAudioInDev, true);
  const int out = FindDevice(mState.mAudioOutDev, false);
  if (out < 0)
    return {};
  std::vector<int> rates = mAudioDevices[static_cast<size_t>(out)].mSampleRates;
  if (PlugTakesInput())
  {
    if (in < 0)
      return {};
    const std::vector<int>& inRates = mAudioDevices[static_cast<size_t>(in)].mSampleRates;
    std::erase_if(rates, [&](int r) { return std::find(inRates.begin(), inRates.end(), r) == inRates.end(); });
  }
  return rates;
}

int IPlugAPPHost::ChooseSampleRate(int outputDevice) const
{
  const std::vector<int> rates = GetCommonSampleRates();
  // A driver such as JACK offers only its server's rate; a stored rate it lacks would fail.
  if (rates.empty() || std::find(rates.begin(), rates.end(), mState.mAudioSR) != rates.end())
    return mState.mAudioSR;
  const int preferred = mAudioDevices[static_cast<size_t>(outputDevice)].mPreferredSampleRate;
  return std::find(rates.begin(), rates.end(), preferred) != rates.end() ? preferred : rates.front();
}

bool IPlugAPPHost::TryToChangeAudio()
{
  if (NoDeviceMode())
    return true;
  if (!mDAC)
  {
    MessageBox(nullptr, kCheckAudioSettings, "Error", MB_OK);
    return false;
  }

  // An instrument without inputs opens no input; its input device is still kept, so that
  // the set-up reads whole.
  const bool needsInput = PlugTakesInput();
  int in = FindDevice(mState.mAudioInDev, true);
  int out = FindDevice(mState.mAudioOutDev, false);
  bool changed = false;
  if (in < 0 && mDefaultInputDev >= 0)
  {
    in = mDefaultInputDev;
    mState.mAudioInDev = mAudioDevices[static_cast<size_t>(in)].mName;
    changed = true;
  }
  if (out < 0 && mDefaultOutputDev >= 0)
  {
    out = mDefaultOutputDev;
    mState.mAudioOutDev = mAudioDevices[static_cast<size_t>(out)].mName;
    changed = true;
  }
  if ((needsInput && in < 0) || out < 0)
  {
    if (changed)
      UpdateINI();
    MessageBox(nullptr, kCheckAudioSettings, "Error", MB_OK);
    return false;
  }
  const int rate = ChooseSampleRate(out);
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
  if (!mDAC || outputDevice < 0 || outputDevice >= static_cast<int>(mAudioDevices.size()))
    return false;

  // A channel the device lacks (a stored number the dialog would not offer) gives way to the
  // default channel, which the dialog then shows.
  const AudioDeviceInfo& outInfo = mAudioDevices[static_cast<size_t>(outputDevice)];
  const AppState defaults;
  mState.mAudioOutChanL = DeviceChannel(mState.mAudioOutChanL, defaults.mAudioOutChanL, outInfo.mOutputs);
  mState.mAudioOutChanR = DeviceChannel(mState.mAudioOutChanR, defaults.mAudioOutChanR, outInfo.mOutputs);
  mOutChanL = mState.mAudioOutChanL - 1;
  mOutChanR = mState.mAudioOutChanR - 1;
  AudioStreamSetup setup;
  setup.mOutputDevice = outputDevice;
  setup.mOutputChannels = std::max(mOutChanL, mOutChanR) + 1;
  if (inputDevice >= 0 && inputDevice < static_cast<int>(mAudioDevices.size()))
  {
    const AudioDeviceInfo& inInfo = mAudioDevices[static_cast<size_t>(inputDevice)];
    mState.mAudioInChanL = DeviceChannel(mState.mAudioInChanL, defaults.mAudioInChanL, inInfo.mInputs);
    mState.mAudioInChanR = DeviceChannel(mState.mAudioInChanR, defaults.mAudioInChanR, inInfo.mInputs);
    setup.mInputDevice = inputDevice;
    setup.mInputChannels = std::min(std::max(mState.mAudioInChanL, mState.mAudioInChanR), inInfo.mInputs);
  }
  setup.mSampleRate = sampleRate;
  setup.mBufferFrames = bufferFrames;

  mIPlug->SetBlockSize(kProcessingBlockSize);
  mIPlug->SetSampleRate(sampleRate);
  mIPlug->SetChannelConnections(kOutput, 0, mIPlug->MaxNChannels(kOutput), true);
  mIPlug->OnReset();

  mBlockPos = kProcessingBlockSize;
  mAudioEnding.store(false, std::memory_order_relaxed);
  mAudioDone.store(false, std::memory_order_relaxed);
  int frames = bufferFrames;
  if (!mDAC->OpenStream(setup, frames, &IPlugAPPHost::AudioCallback, this))
    return false;
  mStreamBufferFrames = frames;
  if (!mDAC->StartStream())
  {
    mDAC->CloseStream();
    return false;
  }
  return true;
}

void IPlugAPPHost::EndAudio()
{
  if (!mDAC)
    return;
  if (mDAC->IsStreamRunning())
  {
    mAudioEnding.store(true, std::memory_order_release);
    for (int i = 0; i < kMaxAudioEndWaits && !mAudioDone.load(std::memory_order_acquire); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(kAudioEndWaitMs));
    mDAC->AbortStream();
  }
  mDAC->CloseStream();
}

void IPlugAPPHost::ReportXruns()
{
  if (!mDAC)
    return;
  const std::uint64_t total = mDAC->XrunCount();
  if (total <= mXrunsReported)
    return;
  std::fprintf(stderr, "Audio underruns: %llu in the last second, %llu in all\n",
               static_cast<unsigned long long>(total - mXrunsReported), static_cast<unsigned long long>(total));
  mXrunsReported = total;
}

void IPlugAPPHost::ReportDeviceError(const std::string& text) const
{
  std::fprintf(stderr, "%s\n", text.c_str());
}

void IPlugAPPHost::AudioCallback(double* outputs, int nOutputs, const double*, int, int nFrames, void* user)
{
  static_cast<IPlugAPPHost*>(user)->RenderDeviceBuffer(outputs, nOutputs, nFrames);
}

void IPlugAPPHost::RenderDeviceBuffer(double* outputs, int nOutputs, int nFrames)
{
  if (nFrames <= 0 || !outputs)
    return;
  std::fill(outputs, outputs + static_cast<std::ptrdiff_t>(nOutputs) * nFrames, 0.);
  if (mAudioDone.load(std::memory_order_relaxed))
    return;

  const bool ending = mAudioEnding.load(std::memory_order_acquire);
  double* left = mOutChanL < nOutputs ? outputs + static_cast<std::ptrdiff_t>(mOutChanL) * nFrames : nullptr;
  double* right = mOutChanR < nOutputs ? outputs + static_cast<std::ptrdiff_t>(mOutChanR) * nFrames : nullptr;
  int written = 0;
  while (written < nFrames)
  {
    if (mBlockPos == kProcessingBlockSize)
    {
      mIPlug->ProcessBlock(mInPtrs.data(), mOutPtrs.data(), kProcessingBlockSize);
      mBlockPos = 0;
    }
    const int n = std::min(kProcessingBlockSize - mBlockPos, nFrames - written);
    for (int i = 0; i < n; ++i)
    {
      // Two device channels may be one; the sum keeps both sides.
      if (left)
        left[written + i] += mBlockOut[0][static_cast<size_t>(mBlockPos + i)];
      if (right)
        right[written + i] += mBlockOut[1][static_cast<size_t>(mBlockPos + i)];
    }
    mBlockPos += n;
    written += n;
  }

  if (ending)
  {
    // The last buffer fades to silence, so that stopping makes no click.
    for (int c = 0; c < nOutputs; ++c)
      for (int i = 0; i < nFrames; ++i)
        outputs[static_cast<std::ptrdiff_t>(c) * nFrames + i] *= 1. - static_cast<double>(i + 1) / nFrames;
    mAudioDone.store(true, std::memory_order_release);
  }
}

} // namespace iplug
