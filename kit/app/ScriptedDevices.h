// The scripted device layer, for tests: drivers with the devices a test lists, MIDI ports by
// name, and a record of what the host asked for. A stream either stays idle (the test calls
// the host's callback itself) or, with mRunStreamThread, is run by a thread of its own that
// calls the callback with the stream's buffer size, as a device would, and records channel 0.
#pragma once

#include "kit/app/AppDevices.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace iplug
{

class ScriptedDeviceLayer : public AppDeviceLayer
{
public:
  struct Driver
  {
    std::string mName;
    std::vector<AudioDeviceInfo> mDevices;
    int mDefaultInput = AudioStreamSetup::kNoDevice;
    int mDefaultOutput = AudioStreamSetup::kNoDevice;
    bool mFailCreate = false;
    bool mFailOpen = false;
    int mDeviceBufferFrames = 0; // the size a stream takes; 0: the size asked for
  };

  struct MidiSide
  {
    std::vector<std::string> mPortNames;
    bool mFailCreate = false;
    std::string mOpenPort; // "" closed, a port's name, or "virtual:" and the name
    int mObjects = 0;      // objects made
  };

  struct OpenedStream
  {
    std::string mDriver;
    AudioStreamSetup mSetup;
    int mBufferFrames = 0;
  };

  // What a running stream's thread played on channel 0, and its buffers, shared so that a
  // test can read it after the host is gone.
  struct Recording
  {
    std::mutex mMutex;
    std::vector<double> mChannel0;
    std::vector<int> mBufferFrames;
    bool mRunning = false;
  };

  // Set up by the test before the host is made.
  std::vector<Driver> mDrivers;
  MidiSide mMidiIn;
  MidiSide mMidiOut;
  bool mRunStreamThread = false;
  bool mSettingsToolInstalled = true;
  // What every driver object of this layer reports as its underruns.
  std::atomic<std::uint64_t> mXruns{0};

  // Recorded.
  std::vector<std::string> mDriversCreated;
  std::vector<OpenedStream> mStreamsOpened;
  int mStreamsStarted = 0;
  int mStreamsAborted = 0;
  int mStreamsClosed = 0;
  int mSettingsToolLaunches = 0;
  std::vector<std::string> mErrors;
  std::shared_ptr<Recording> mRecording = std::make_shared<Recording>();

  // Acting as the MIDI input: hands the bytes to the open input's receiver, on the caller's
  // thread. False when no input port is open.
  bool ReceiveMidi(const std::vector<std::uint8_t>& bytes);

  std::vector<std::string> AudioDriverNames() override;
  std::unique_ptr<AudioDriver> CreateAudioDriver(int driverIdx) override;
  std::unique_ptr<MidiPort> CreateMidiInput(const std::string& clientName, int queueLimit) override;
  std::unique_ptr<MidiPort> CreateMidiOutput(const std::string& clientName) override;
  ToolLaunch OpenAudioSettingsTool() override;

  // Reports an error as a backend does (recorded, then passed to the host's sink).
  void Fail(const std::string& text);

  MidiReceiveFunc mReceive = nullptr;
  void* mReceiveUser = nullptr;
};

// Installs a factory that makes one scripted layer configured by setUp, and answers where
// the made layer is (valid while the host that took it lives).
ScriptedDeviceLayer** InstallScriptedDeviceLayer(std::function<void(ScriptedDeviceLayer&)> setUp);

} // namespace iplug
