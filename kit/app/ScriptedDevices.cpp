/*
 * Scripted audio drivers and MIDI ports whose behaviour comes from the Driver and MidiSide
 * settings held by ScriptedDeviceLayer, which also counts and records what the host does with
 * them: drivers made, streams opened, started, aborted and closed, errors and settings-tool
 * launches. A ScriptedDriver can run its own thread that calls the host's render function over and
 * over and appends output channel 0 to a shared Recording under its mutex. A MIDI port keeps its
 * open state as a name in the layer's MidiSide, and ReceiveMidi pushes bytes through the input's
 * receiver. InstallScriptedDeviceLayer registers a factory that builds the layer and exposes the
 * newest one.
 */
#include "kit/app/ScriptedDevices.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace iplug
{
namespace
{

// Pause between render calls. The thread is not paced to the buffer's real duration.
constexpr auto kStreamThreadPause = std::chrono::microseconds(500);

class ScriptedDriver final : public AudioDriver
{
public:
  // The Driver settings are copied, so later edits to the layer's list do not reach this driver.
  // The layer itself must outlive it, and the shared Recording stays alive as long as either one
  // holds it.
  ScriptedDriver(ScriptedDeviceLayer& layer, const ScriptedDeviceLayer::Driver& driver)
    : mLayer(layer)
    , mDriver(driver)
    , mRecording(layer.mRecording)
  {
  }

  // The thread is joined first, so Run never uses members that are being destroyed.
  ~ScriptedDriver() override { StopThread(); }

  std::vector<AudioDeviceInfo> ListDevices() override { return mDriver.mDevices; }
  int DefaultInputDevice() override { return mDriver.mDefaultInput; }
  int DefaultOutputDevice() override { return mDriver.mDefaultOutput; }

  bool OpenStream(const AudioStreamSetup& setup, int& bufferFrames, AudioRenderFunc render, void* user) override
  {
    if (mDriver.mFailOpen)
    {
      mLayer.Fail("scripted: the device cannot be opened");
      return false;
    }
    // A scripted device size overrides the request. For example, 512 requested with
    // mDeviceBufferFrames 256 gives 256, which the caller gets back, the record shows, and Run
    // renders with.
    if (mDriver.mDeviceBufferFrames > 0)
      bufferFrames = mDriver.mDeviceBufferFrames;
    mSetup = setup;
    mFrames = bufferFrames;
    mRender = render;
    mUser = user;
    mOpen = true;
    mLayer.mStreamsOpened.push_back({mDriver.mName, setup, bufferFrames});
    return true;
  }

  bool StartStream() override
  {
    if (!mOpen)
      return false;
    ++mLayer.mStreamsStarted;
    // Without the thread the start is only counted, and IsStreamRunning stays false.
    if (mLayer.mRunStreamThread)
    {
      // A previous StopThread left this set to true.
      mStop.store(false);
      mThread = std::thread([this] { Run(); });
    }
    return true;
  }

  bool IsStreamOpen() override { return mOpen; }
  bool IsStreamRunning() override { return mThread.joinable(); }
  void AbortStream() override
  {
    // An abort is counted only when a thread was running, and a close only when the stream was
    // open, so repeated calls add nothing.
    if (mThread.joinable())
      ++mLayer.mStreamsAborted;
    StopThread();
  }
  void CloseStream() override
  {
    StopThread();
    if (mOpen)
      ++mLayer.mStreamsClosed;
    mOpen = false;
  }
  std::uint64_t XrunCount() override { return mLayer.mXruns.load(std::memory_order_relaxed); }

private:
  void Run()
  {
    const int nOut = mSetup.mOutputChannels;
    // Only outputs are rendered; the host gets no input buffer. Taking the first mFrames values as
    // channel 0 relies on the planar layout, channel after channel.
    std::vector<double> buffer(static_cast<size_t>(nOut * mFrames));
    {
      std::lock_guard<std::mutex> lock(mRecording->mMutex);
      // Set before the first render, so a reader holding the mutex sees the stream as running as
      // soon as samples can appear.
      mRecording->mRunning = true;
    }
    while (!mStop.load())
    {
      mRender(buffer.data(), nOut, nullptr, 0, mFrames, mUser);
      {
        std::lock_guard<std::mutex> lock(mRecording->mMutex);
        mRecording->mChannel0.insert(mRecording->mChannel0.end(), buffer.begin(), buffer.begin() + mFrames);
        mRecording->mBufferFrames.push_back(mFrames);
      }
      std::this_thread::sleep_for(kStreamThreadPause);
    }
    std::lock_guard<std::mutex> lock(mRecording->mMutex);
    mRecording->mRunning = false;
  }

  void StopThread()
  {
    // The flag is set before the join so that Run's loop ends. With no thread it only sets the
    // flag.
    mStop.store(true);
    if (mThread.joinable())
      mThread.join();
  }

  ScriptedDeviceLayer& mLayer;
  ScriptedDeviceLayer::Driver mDriver;
  std::shared_ptr<ScriptedDeviceLayer::Recording> mRecording;
  AudioStreamSetup mSetup;
  int mFrames = 0;
  AudioRenderFunc mRender = nullptr;
  void* mUser = nullptr;
  bool mOpen = false;
  std::atomic<bool> mStop{false};
  std::thread mThread;
};

class ScriptedMidiPort final : public MidiPort
{
public:
  ScriptedMidiPort(ScriptedDeviceLayer& layer, ScriptedDeviceLayer::MidiSide& side, bool input)
    : mLayer(layer)
    , mSide(side)
    , mInput(input)
  {
  }

  // Clearing the receiver on the input side makes ReceiveMidi return false once the port is gone.
  ~ScriptedMidiPort() override
  {
    ClosePort();
    if (mInput)
      mLayer.mReceive = nullptr;
  }

  std::vector<std::string> PortNames() override { return mSide.mPortNames; }
  bool OpenPort(int index, const std::string&) override
  {
    // A bad index records an error and leaves the open port unchanged.
    if (index < 0 || index >= static_cast<int>(mSide.mPortNames.size()))
    {
      mLayer.Fail("scripted: no such MIDI port");
      return false;
    }
    mSide.mOpenPort = mSide.mPortNames[static_cast<size_t>(index)];
    return true;
  }
  bool OpenVirtualPort(const std::string& name) override
  {
    // The prefix keeps a virtual port apart from any listed name in mOpenPort.
    mSide.mOpenPort = "virtual:" + name;
    return true;
  }
  void ClosePort() override { mSide.mOpenPort.clear(); }
  bool IsPortOpen() override { return !mSide.mOpenPort.empty(); }
  void SetReceiver(MidiReceiveFunc receive, void* user) override
  {
    if (!mInput)
      return;
    mLayer.mReceive = receive;
    mLayer.mReceiveUser = user;
  }
  void IgnoreTypes(bool, bool, bool) override {}

private:
  ScriptedDeviceLayer& mLayer;
  ScriptedDeviceLayer::MidiSide& mSide;
  bool mInput;
};

} // namespace

void ScriptedDeviceLayer::Fail(const std::string& text)
{
  mErrors.push_back(text);
  ReportError(text);
}

// Bytes are delivered on the caller's thread, and only while a receiver is set and the input port
// is open. The return value tells whether they were delivered.
bool ScriptedDeviceLayer::ReceiveMidi(const std::vector<std::uint8_t>& bytes)
{
  if (!mReceive || mMidiIn.mOpenPort.empty())
    return false;
  mReceive(bytes.data(), bytes.size(), mReceiveUser);
  return true;
}

std::vector<std::string> ScriptedDeviceLayer::AudioDriverNames()
{
  std::vector<std::string> names;
  for (const Driver& d : mDrivers)
    names.push_back(d.mName);
  return names;
}

std::unique_ptr<AudioDriver> ScriptedDeviceLayer::CreateAudioDriver(int driverIdx)
{
  // An index out of range yields null without an error; only mFailCreate reports one.
  if (driverIdx < 0 || driverIdx >= static_cast<int>(mDrivers.size()))
    return nullptr;
  const Driver& driver = mDrivers[static_cast<size_t>(driverIdx)];
  if (driver.mFailCreate)
  {
    Fail("scripted: the driver cannot be used");
    return nullptr;
  }
  mDriversCreated.push_back(driver.mName);
  return std::make_unique<ScriptedDriver>(*this, driver);
}

std::unique_ptr<MidiPort> ScriptedDeviceLayer::CreateMidiInput(const std::string&, int)
{
  if (mMidiIn.mFailCreate)
  {
    Fail("scripted: no MIDI input");
    return nullptr;
  }
  // Counts port objects made, not ports opened.
  ++mMidiIn.mObjects;
  return std::make_unique<ScriptedMidiPort>(*this, mMidiIn, true);
}

std::unique_ptr<MidiPort> ScriptedDeviceLayer::CreateMidiOutput(const std::string&)
{
  if (mMidiOut.mFailCreate)
  {
    Fail("scripted: no MIDI output");
    return nullptr;
  }
  ++mMidiOut.mObjects;
  return std::make_unique<ScriptedMidiPort>(*this, mMidiOut, false);
}

AppDeviceLayer::ToolLaunch ScriptedDeviceLayer::OpenAudioSettingsTool()
{
  // No launch is counted when the tool is not installed.
  if (!mSettingsToolInstalled)
    return ToolLaunch::kNotInstalled;
  ++mSettingsToolLaunches;
  return ToolLaunch::kStarted;
}

ScriptedDeviceLayer** InstallScriptedDeviceLayer(std::function<void(ScriptedDeviceLayer&)> setUp)
{
  static ScriptedDeviceLayer* made = nullptr;
  // Reset on every install, so the caller sees null until the factory builds a layer; after that
  // it points at the newest layer the factory made.
  made = nullptr;
  SetAppDeviceLayerFactory([setUp = std::move(setUp)] {
    auto layer = std::make_unique<ScriptedDeviceLayer>();
    if (setUp)
      setUp(*layer);
    made = layer.get();
    return std::unique_ptr<AppDeviceLayer>(std::move(layer));
  });
  return &made;
}

} // namespace iplug
