// IPlugAPPHost: the standalone application's host. It owns the plug-in (made through MakePlug,
// deleted last), the audio driver and its stream, the MIDI ports and the settings file
// "settings.ini" in the product's folder under the XDG config folder. It ties together the
// settings file (AppSettingsFile.h), the rules that pick driver, devices and rate
// (DeviceChoice.h) and the audio thread's renderer (BlockRenderer.h); MIDI that arrives is
// handed to the page through the plug-in's page-event queue. In no-device mode (mNoIO, or a
// screenshot path) no device object, stream or MIDI port is ever made. Underruns the stream
// reports (JACK and ALSA do; PulseAudio does not) are logged on standard error, once a second
// at most. Everything but the two callbacks runs on the main thread.
#pragma once

#include "kit/app/AppDevices.h"
#include "kit/app/AppSettingsFile.h"
#include "kit/app/BlockRenderer.h"
#include "kit/iplug/IPlugAPP.h"
#include "kit/iplug/ITimer.h"
#include "kit/swell/SwellTypes.h"
#include "kit/wdl/wdlstring.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

// The main window; set and cleared by the main window's procedure, which the application
// defines.
extern HWND gHWND;

namespace iplug
{

class IPlugAPPHost
{
public:
  static constexpr int kProcessingBlockSize = BlockRenderer::kBlockFrames;
  static constexpr int kAudioEndWaitMs = 10;
  // A stream whose callback never comes back (a server that died) must not hold the program
  // forever: after this many waits the stream is aborted anyway.
  static constexpr int kMaxAudioEndWaits = 100;
  static constexpr int kMidiQueueLimit = 100;
  // How often the stream's underruns are looked at and logged.
  static constexpr uint32_t kXrunReportIntervalMs = 1000;
  static constexpr const char* kHostName = "standalone";
  static constexpr const char* kSettingsFileName = "settings.ini";
  static constexpr const char* kMidiVirtualInput = "virtual input";
  static constexpr const char* kMidiVirtualOutput = "virtual output";
  static constexpr const char* kMidiInputClientName = "RtMidi Input Client";
  static constexpr const char* kMidiOutputClientName = "RtMidi Output Client";
  // The device set-up the settings file keeps.
  using AppState = iplug::AppState;

  // Makes the host (and through it the plug-in) and keeps it in sInstance.
  static IPlugAPPHost* Create();
  static std::unique_ptr<IPlugAPPHost> sInstance;

  // Stops the stream (a fade-out over the last buffer, then waits of 10 ms until the callback
  // is done), closes the MIDI ports and deletes the plug-in last.
  ~IPlugAPPHost();
  IPlugAPPHost(const IPlugAPPHost&) = delete;
  IPlugAPPHost& operator=(const IPlugAPPHost&) = delete;

  // Names the host, reads or creates the settings file, makes the device objects and lists
  // the devices, opens the stored MIDI ports, applies the parameter defaults and activates the
  // plug-in. False (and nothing after it done) when the settings folder cannot be made.
  bool Init();

  // The plug-in's editor inside the window's client area, and closed again.
  bool OpenWindow(HWND pParent);
  void CloseWindow();

  // Ends and deletes the audio driver object, then makes the one of the stored driver type.
  bool TryToChangeAudioDriverType();
  // Lists the driver's devices and its defaults (all empty without a driver object).
  void ProbeAudioIO();
  // Makes the MIDI input and output objects.
  bool InitMidi();
  // Lists the MIDI ports ("off", the virtual port, the ports' name parts) of each direction
  // that has an object.
  void ProbeMidiIO();
  // Opens the port of a direction by name; a port name that no port has becomes "off".
  bool SelectMIDIDevice(ERoute direction, const char* portName);
  // Opens the stored devices (a missing one is replaced by the default device, a rate the
  // devices lack by one they offer, and the replacement stored) and starts audio.
  bool TryToChangeAudio();
  // Ends any stream, sets 64-frame blocks and the rate, calls OnReset, opens and starts the
  // stream on the given devices (indices into GetAudioDevices()).
  bool InitAudio(int inputDevice, int outputDevice, int sampleRate, int bufferFrames);
  // Writes the set-up to the settings file.
  void UpdateINI();
  // Logs the underruns the stream reported since the last call, if any; a timer of the host
  // calls it once a second on the main thread.
  void ReportXruns();

  // Defined by the application.
  static INT_PTR MainDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  // The Preferences dialog: OK applies a changed set-up and ends with IDOK, Apply applies it,
  // Cancel restores and re-applies the set-up the dialog opened with and ends with IDCANCEL.
  static INT_PTR PreferencesDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  // The device callback (audio thread): no allocation, no lock.
  static void AudioCallback(double* outputs, int nOutputs, const double* inputs, int nInputs, int nFrames, void* user);

  IPlugAPP* GetPlug() { return mPlug.get(); }
  const AppState& GetState() const { return mState; }
  bool HasAudioDriver() const { return mAudioDriver != nullptr; }
  bool HasMidiInput() const { return mMidiIn != nullptr; }
  bool HasMidiOutput() const { return mMidiOut != nullptr; }
  const std::vector<AudioDeviceInfo>& GetAudioDevices() const { return mAudioDevices; }
  // Names of the devices with inputs, and with outputs.
  std::vector<std::string> GetAudioInputNames() const;
  std::vector<std::string> GetAudioOutputNames() const;
  const std::vector<std::string>& GetMidiInputNames() const { return mMidiInputNames; }
  // The rates both chosen devices offer (the output's alone when the plug-in takes no input).
  std::vector<int> GetCommonSampleRates() const;
  bool NoDeviceMode() const { return mNoIO || mScreenshotPath.GetLength() > 0; }
  // The Preferences dialog while it is open, else null.
  HWND GetPreferencesWindow() const { return mPrefsWindow; }

  // A port name without the client:port numbers at its end, which may change between runs.
  static std::string PortNamePart(const std::string& portName);

  bool mNoIO = false;
  WDL_String mScreenshotPath;

private:
  IPlugAPPHost();

  struct PrefsDialog;

  // Tells the user once that the settings folder or the folder of the autosave cannot be
  // written (on standard error alone in screenshot mode, which must not wait for a click).
  void ReportUnwritableConfig(const std::string& folder) const;
  void ChooseFirstStartDriver();
  // A stored device by name, or the driver's default of that direction in its place (then
  // stored); kNoDevice when there is neither. changed tells whether a default was taken.
  int StoredDeviceOrDefault(bool input, bool& changed);
  bool PlugTakesInput() const;
  // Ends a running stream with the fade-out and closes it.
  void EndAudio();
  void ReportDeviceError(const std::string& text) const;
  static void MidiCallback(const std::uint8_t* bytes, std::size_t size, void* user);

  std::unique_ptr<IPlugAPP> mPlug;          // first, so that it is deleted last
  std::unique_ptr<BlockRenderer> mRenderer; // renders mPlug on the audio thread
  std::unique_ptr<AppDeviceLayer> mDevices;
  std::unique_ptr<AudioDriver> mAudioDriver;
  std::unique_ptr<MidiPort> mMidiIn;
  std::unique_ptr<MidiPort> mMidiOut;
  std::unique_ptr<Timer> mXrunTimer; // after mAudioDriver, so that it stops before the driver goes
  std::uint64_t mXrunsReported = 0;  // of the current driver object

  AppState mState;
  AppState mPrefsOpenState;         // the set-up when the Preferences dialog opened
  AppState mPrefsAppliedState;      // the set-up last applied from the dialog
  bool mPrefsDriverChanged = false; // a driver chosen in the dialog has ended the stream
  HWND mPrefsWindow = nullptr;
  std::string mSettingsPath;
  std::vector<std::string> mDriverNames;
  std::vector<AudioDeviceInfo> mAudioDevices;
  int mDefaultInputDev = AudioStreamSetup::kNoDevice;
  int mDefaultOutputDev = AudioStreamSetup::kNoDevice;
  std::vector<std::string> mMidiInputNames;
  std::vector<std::string> mMidiOutputNames;

  // Read on the MIDI input thread.
  std::atomic<int> mMidiInChanFilter{0};
};

} // namespace iplug
