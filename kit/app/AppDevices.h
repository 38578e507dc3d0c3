// The standalone host's view of the machine's audio and MIDI devices: one small interface with
// two backends, RtAudio and RtMidi for the program (RtDevices.h), a scripted one for tests
// (ScriptedDevices.h). A backend reports the library's errors as text to the host's error sink
// and answers false or nothing; no library exception leaves it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace iplug
{

struct AudioDeviceInfo
{
  std::string mName;
  int mInputs = 0;
  int mOutputs = 0;
  std::vector<int> mSampleRates;
  int mPreferredSampleRate = 0; // 0 when the device names none
};

// What a stream is opened with. A device index of kNoDevice leaves that direction out.
struct AudioStreamSetup
{
  static constexpr int kNoDevice = -1;
  // The largest buffer asked of a device, about 1.4 s at 48 kHz and eight times the dialog's
  // largest: the library's conversion buffers are allocated at this size when a stream opens.
  static constexpr int kMaxBufferFrames = 65536;
  int mInputDevice = kNoDevice;
  int mOutputDevice = kNoDevice;
  int mInputChannels = 0;
  int mOutputChannels = 0;
  int mSampleRate = 0;
  int mBufferFrames = 0; // asked for; the stream may take another size
};

// Fills nOutputs non-interleaved 64-bit channels of nFrames frames each at outputs (channel c
// starts at outputs + c * nFrames), on the audio thread; inputs are laid out the same way.
using AudioRenderFunc = void (*)(double* outputs, int nOutputs, const double* inputs, int nInputs, int nFrames,
                                 void* user);

// One driver type (an audio interface of the library) and its one stream.
class AudioDriver
{
public:
  virtual ~AudioDriver() = default;
  // Looked up anew at each call; the defaults are indices into that list, or kNoDevice.
  virtual std::vector<AudioDeviceInfo> ListDevices() = 0;
  virtual int DefaultInputDevice() = 0;
  virtual int DefaultOutputDevice() = 0;
  // Opens a non-interleaved 64-bit float stream; bufferFrames answers the size the device took.
  virtual bool OpenStream(const AudioStreamSetup& setup, int& bufferFrames, AudioRenderFunc render, void* user) = 0;
  virtual bool StartStream() = 0;
  virtual bool IsStreamOpen() = 0;
  virtual bool IsStreamRunning() = 0;
  virtual void AbortStream() = 0;
  virtual void CloseStream() = 0;
  // Buffers the device reported as run dry (or, for an input, overrun) since the object was
  // made; counted on the audio thread, read on any. Always 0 on PulseAudio, whose stream the
  // library plays through an interface that reports no underruns.
  virtual std::uint64_t XrunCount() = 0;
};

// A MIDI message as it arrives, on the library's input thread.
using MidiReceiveFunc = void (*)(const std::uint8_t* bytes, std::size_t size, void* user);

// One MIDI port object of a direction: it lists the system's ports and opens one of them or a
// virtual port of its own. Port names are the library's, client:port numbers included.
class MidiPort
{
public:
  virtual ~MidiPort() = default;
  virtual std::vector<std::string> PortNames() = 0;
  virtual bool OpenPort(int index, const std::string& clientPortName) = 0;
  virtual bool OpenVirtualPort(const std::string& name) = 0;
  virtual void ClosePort() = 0;
  virtual bool IsPortOpen() = 0;
  // Input only: the receiver, and which kinds of message the port drops.
  virtual void SetReceiver(MidiReceiveFunc receive, void* user) = 0;
  virtual void IgnoreTypes(bool sysex, bool timing, bool activeSensing) = 0;
};

class AppDeviceLayer
{
public:
  using ErrorSink = std::function<void(const std::string& text)>;

  virtual ~AppDeviceLayer() = default;
  // The driver types the library was built with, in its order.
  virtual std::vector<std::string> AudioDriverNames() = 0;
  // Null (with an error reported) when the driver cannot be used.
  virtual std::unique_ptr<AudioDriver> CreateAudioDriver(int driverIdx) = 0;
  virtual std::unique_ptr<MidiPort> CreateMidiInput(const std::string& clientName, int queueLimit) = 0;
  virtual std::unique_ptr<MidiPort> CreateMidiOutput(const std::string& clientName) = 0;
  enum class ToolLaunch
  {
    kStarted,
    kNotInstalled,
    kFailed
  };
  // Starts the desktop's audio settings tool.
  virtual ToolLaunch OpenAudioSettingsTool() = 0;

  void SetErrorSink(ErrorSink sink) { mErrorSink = std::move(sink); }

protected:
  void ReportError(const std::string& text) const
  {
    if (mErrorSink)
      mErrorSink(text);
  }

private:
  ErrorSink mErrorSink;
};

// The backend the host takes at its construction: chosen once at start-up (the program's is
// the RtAudio and RtMidi one, RtDevices.h). Without a factory the host gets a layer with no
// drivers and no MIDI ports, so that nothing it opens reaches a device.
using AppDeviceLayerFactory = std::function<std::unique_ptr<AppDeviceLayer>()>;
void SetAppDeviceLayerFactory(AppDeviceLayerFactory factory);
std::unique_ptr<AppDeviceLayer> MakeAppDeviceLayer();

} // namespace iplug
