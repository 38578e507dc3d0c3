// The device layer over RtAudio and RtMidi. RtAudio 5.2 and RtMidi throw their own error
// types; every call is made inside a handler for exactly those types, which turns the error
// into text for the host. Streams get an error callback, so that a stream error is reported
// instead of thrown on the audio thread.
#include "kit/app/RtDevices.h"

#include "kit/app/AudioSettingsTool.h"

#include <rtaudio/RtAudio.h>
#include <rtmidi/RtMidi.h>

#include <atomic>
#include <cstdio>
#include <utility>

namespace iplug
{
namespace
{

// Device buffers queued ahead of the one playing. Without a count PulseAudio takes its default
// of about two seconds, and every parameter change would be heard that late.
constexpr unsigned kQueuedDeviceBuffers = 4;
// The callback thread's real-time priority where the system grants one; the library falls back
// to ordinary scheduling when it is refused. Below the usual priority of a JACK server's own
// threads, which must come first.
constexpr int kRealtimePriority = 60;

// The error of a stream call made on this thread; the stream's error callback carries no
// pointer of ours, so it finds the caller through this.
thread_local std::string* tStreamError = nullptr;

void OnStreamError(RtAudioError::Type type, const std::string& text)
{
  if (type == RtAudioError::WARNING || type == RtAudioError::DEBUG_WARNING)
    return;
  if (tStreamError)
    *tStreamError = text;
  else
    std::fprintf(stderr, "%s\n", text.c_str());
}

std::string DriverDisplayName(RtAudio::Api api)
{
  switch (api)
  {
    case RtAudio::UNIX_JACK: return "JACK";
    case RtAudio::LINUX_PULSE: return "PulseAudio";
    case RtAudio::LINUX_ALSA: return "ALSA";
    default: return RtAudio::getApiDisplayName(api);
  }
}

std::vector<RtAudio::Api> CompiledApis()
{
  std::vector<RtAudio::Api> apis;
  RtAudio::getCompiledApi(apis);
  std::erase(apis, RtAudio::RTAUDIO_DUMMY);
  return apis;
}

class RtAudioDriver final : public AudioDriver
{
public:
  RtAudioDriver(std::unique_ptr<RtAudio> audio, const AppDeviceLayer::ErrorSink& report)
    : mAudio(std::move(audio))
    , mReport(report)
  {
  }

  std::vector<AudioDeviceInfo> ListDevices() override
  {
    std::vector<AudioDeviceInfo> devices;
    Guard([&] {
      const unsigned count = mAudio->getDeviceCount();
      for (unsigned i = 0; i < count; ++i)
      {
        const RtAudio::DeviceInfo info = mAudio->getDeviceInfo(i);
        AudioDeviceInfo device;
        device.mName = info.name;
        if (info.probed)
        {
          device.mInputs = static_cast<int>(info.inputChannels);
          device.mOutputs = static_cast<int>(info.outputChannels);
          device.mSampleRates.assign(info.sampleRates.begin(), info.sampleRates.end());
          device.mPreferredSampleRate = static_cast<int>(info.preferredSampleRate);
        }
        devices.push_back(std::move(device));
      }
    });
    return devices;
  }

  int DefaultInputDevice() override { return DefaultDevice(&RtAudio::getDefaultInputDevice); }
  int DefaultOutputDevice() override { return DefaultDevice(&RtAudio::getDefaultOutputDevice); }

  bool OpenStream(const AudioStreamSetup& setup, int& bufferFrames, AudioRenderFunc render, void* user) override
  {
    mRender = render;
    mUser = user;
    mNInputs = setup.mInputDevice == AudioStreamSetup::kNoDevice ? 0 : setup.mInputChannels;
    mNOutputs = setup.mOutputDevice == AudioStreamSetup::kNoDevice ? 0 : setup.mOutputChannels;
    RtAudio::StreamParameters in, out;
    in.deviceId = static_cast<unsigned>(setup.mInputDevice);
    in.nChannels = static_cast<unsigned>(mNInputs);
    out.deviceId = static_cast<unsigned>(setup.mOutputDevice);
    out.nChannels = static_cast<unsigned>(mNOutputs);
    RtAudio::StreamOptions options;
    options.flags = RTAUDIO_NONINTERLEAVED | RTAUDIO_SCHEDULE_REALTIME;
    options.priority = kRealtimePriority;
    options.numberOfBuffers = kQueuedDeviceBuffers;
    unsigned frames = static_cast<unsigned>(bufferFrames);
    const bool called = StreamCall([&] {
      mAudio->openStream(mNOutputs > 0 ? &out : nullptr, mNInputs > 0 ? &in : nullptr, RTAUDIO_FLOAT64,
                         static_cast<unsigned>(setup.mSampleRate), &frames, &RtAudioDriver::Callback, this, &options,
                         &OnStreamError);
    });
    if (!called || !mAudio->isStreamOpen())
      return false;
    bufferFrames = static_cast<int>(frames);
    return true;
  }

  bool StartStream() override
  {
    return StreamCall([&] { mAudio->startStream(); }) && mAudio->isStreamRunning();
  }

  bool IsStreamOpen() override { return mAudio->isStreamOpen(); }
  bool IsStreamRunning() override { return mAudio->isStreamRunning(); }
  void AbortStream() override
  {
    if (mAudio->isStreamRunning())
      StreamCall([&] { mAudio->abortStream(); });
  }
  void CloseStream() override
  {
    if (mAudio->isStreamOpen())
      StreamCall([&] { mAudio->closeStream(); });
  }

  std::uint64_t XrunCount() override { return mXruns.load(std::memory_order_relaxed); }

private:
  static int Callback(void* outputs, void* inputs, unsigned nFrames, double, RtAudioStreamStatus status, void* user)
  {
    auto* self = static_cast<RtAudioDriver*>(user);
    if (status & (RTAUDIO_OUTPUT_UNDERFLOW | RTAUDIO_INPUT_OVERFLOW))
      self->mXruns.fetch_add(1, std::memory_order_relaxed);
    self->mRender(static_cast<double*>(outputs), self->mNOutputs, static_cast<const double*>(inputs), self->mNInputs,
                  static_cast<int>(nFrames), self->mUser);
    return 0;
  }

  int DefaultDevice(unsigned (RtAudio::*get)())
  {
    int device = AudioStreamSetup::kNoDevice;
    Guard([&] {
      if (mAudio->getDeviceCount() > 0)
        device = static_cast<int>((mAudio.get()->*get)());
    });
    return device;
  }

  template <class F>
  bool Guard(F&& call)
  {
    try
    {
      call();
      return true;
    }
    catch (const RtAudioError& e)
    {
      if (mReport)
        mReport(e.getMessage());
      return false;
    }
  }

  // A stream call whose errors may come through the error callback instead of a throw.
  template <class F>
  bool StreamCall(F&& call)
  {
    std::string error;
    tStreamError = &error;
    const bool ok = Guard(call);
    tStreamError = nullptr;
    if (!error.empty() && mReport)
      mReport(error);
    return ok && error.empty();
  }

  std::unique_ptr<RtAudio> mAudio;
  const AppDeviceLayer::ErrorSink& mReport;
  AudioRenderFunc mRender = nullptr;
  void* mUser = nullptr;
  int mNInputs = 0;
  int mNOutputs = 0;
  std::atomic<std::uint64_t> mXruns{0};
};

class RtMidiPort final : public MidiPort
{
public:
  RtMidiPort(std::unique_ptr<RtMidiIn> input, const AppDeviceLayer::ErrorSink& report)
    : mInput(std::move(input))
    , mMidi(mInput.get())
    , mReport(report)
  {
    mMidi->setErrorCallback(&RtMidiPort::OnError, this);
  }
  RtMidiPort(std::unique_ptr<RtMidiOut> output, const AppDeviceLayer::ErrorSink& report)
    : mOutput(std::move(output))
    , mMidi(mOutput.get())
    , mReport(report)
  {
    mMidi->setErrorCallback(&RtMidiPort::OnError, this);
  }

  std::vector<std::string> PortNames() override
  {
    std::vector<std::string> names;
    Guard([&] {
      const unsigned count = mMidi->getPortCount();
      for (unsigned i = 0; i < count; ++i)
        names.push_back(mMidi->getPortName(i));
    });
    return names;
  }

  bool OpenPort(int index, const std::string& clientPortName) override
  {
    return Guard([&] { mMidi->openPort(static_cast<unsigned>(index), clientPortName); }) && mMidi->isPortOpen();
  }
  bool OpenVirtualPort(const std::string& name) override
  {
    return Guard([&] { mMidi->openVirtualPort(name); });
  }

  // With the callback set, RtMidi reports an error here instead of printing and throwing it.
  static void OnError(RtMidiError::Type type, const std::string& text, void* user)
  {
    auto* self = static_cast<RtMidiPort*>(user);
    if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING)
      return;
    self->mFailed = true;
    if (self->mReport)
      self->mReport(text);
  }
  void ClosePort() override
  {
    Guard([&] { mMidi->closePort(); });
  }
  bool IsPortOpen() override { return mMidi->isPortOpen(); }

  void SetReceiver(MidiReceiveFunc receive, void* user) override
  {
    if (!mInput)
      return;
    mReceive = receive;
    mUser = user;
    Guard([&] { mInput->setCallback(&RtMidiPort::Callback, this); });
  }
  void IgnoreTypes(bool sysex, bool timing, bool activeSensing) override
  {
    if (mInput)
      mInput->ignoreTypes(sysex, timing, activeSensing);
  }

private:
  static void Callback(double, std::vector<unsigned char>* message, void* user)
  {
    auto* self = static_cast<RtMidiPort*>(user);
    if (message && self->mReceive)
      self->mReceive(message->data(), message->size(), self->mUser);
  }

  template <class F>
  bool Guard(F&& call)
  {
    mFailed = false;
    try
    {
      call();
      return !mFailed;
    }
    catch (const RtMidiError& e)
    {
      if (mReport)
        mReport(e.getMessage());
      return false;
    }
  }

  // RtMidi's base has no public destructor: each direction is held by its own type.
  std::unique_ptr<RtMidiIn> mInput;
  std::unique_ptr<RtMidiOut> mOutput;
  RtMidi* mMidi;
  const AppDeviceLayer::ErrorSink& mReport;
  MidiReceiveFunc mReceive = nullptr;
  void* mUser = nullptr;
  bool mFailed = false;
};

class RtDeviceLayer final : public AppDeviceLayer
{
public:
  RtDeviceLayer()
  {
    mReport = [this](const std::string& text) { ReportError(text); };
  }

  std::vector<std::string> AudioDriverNames() override
  {
    std::vector<std::string> names;
    for (RtAudio::Api api : CompiledApis())
      names.push_back(DriverDisplayName(api));
    return names;
  }

  std::unique_ptr<AudioDriver> CreateAudioDriver(int driverIdx) override
  {
    const std::vector<RtAudio::Api> apis = CompiledApis();
    if (driverIdx < 0 || driverIdx >= static_cast<int>(apis.size()))
      return nullptr;
    try
    {
      return std::make_unique<RtAudioDriver>(std::make_unique<RtAudio>(apis[static_cast<size_t>(driverIdx)]), mReport);
    }
    catch (const RtAudioError& e)
    {
      ReportError(e.getMessage());
      return nullptr;
    }
  }

  std::unique_ptr<MidiPort> CreateMidiInput(const std::string& clientName, int queueLimit) override
  {
    try
    {
      return std::make_unique<RtMidiPort>(
        std::make_unique<RtMidiIn>(RtMidi::UNSPECIFIED, clientName, static_cast<unsigned>(queueLimit)), mReport);
    }
    catch (const RtMidiError&)
    {
      // Without an error callback (there is none before the object exists) RtMidi has
      // printed the error before it threw it.
      return nullptr;
    }
  }

  std::unique_ptr<MidiPort> CreateMidiOutput(const std::string& clientName) override
  {
    try
    {
      return std::make_unique<RtMidiPort>(std::make_unique<RtMidiOut>(RtMidi::UNSPECIFIED, clientName), mReport);
    }
    catch (const RtMidiError&)
    {
      return nullptr; // printed by RtMidi, as above
    }
  }

  ToolLaunch OpenAudioSettingsTool() override { return LaunchAudioSettingsTool(); }

private:
  // The drivers and ports keep a reference to this; it lives as long as the layer, which the
  // host keeps beyond them.
  ErrorSink mReport;
};

} // namespace

std::unique_ptr<AppDeviceLayer> MakeRtDeviceLayer() { return std::make_unique<RtDeviceLayer>(); }

} // namespace iplug
