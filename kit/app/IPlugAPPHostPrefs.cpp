// The Preferences dialog's procedure: it fills the lists from the host's devices and set-up,
// keeps the set-up in step with what the user chooses, and applies it on OK or Apply; Cancel
// puts back the set-up the dialog opened with. A new driver type is taken at once, so that
// the device lists show that driver's devices.
#include "kit/app/AudioSettingsTool.h"
#include "kit/app/DeviceChoice.h"
#include "kit/app/IPlugAPPHost.h"
#include "kit/app/PrefsControls.h"
#include "kit/swell/swell.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace iplug
{

struct IPlugAPPHost::PrefsDialog
{
  static constexpr const char* kAllChannels = "all";

  static void Fill(HWND hwnd, int id, const std::vector<std::string>& texts, const std::string& selected)
  {
    SendDlgItemMessage(hwnd, id, CB_RESETCONTENT, 0, 0);
    for (const std::string& text : texts)
      SendDlgItemMessage(hwnd, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    const auto it = std::find(texts.begin(), texts.end(), selected);
    if (it != texts.end())
      SendDlgItemMessage(hwnd, id, CB_SETCURSEL, static_cast<WPARAM>(it - texts.begin()), 0);
  }

  static std::string Selected(HWND hwnd, int id)
  {
    const LRESULT idx = SendDlgItemMessage(hwnd, id, CB_GETCURSEL, 0, 0);
    if (idx == CB_ERR)
      return {};
    const LRESULT length = SendDlgItemMessage(hwnd, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(idx), 0);
    if (length == CB_ERR)
      return {};
    std::string text(static_cast<size_t>(length) + 1, '\0');
    SendDlgItemMessage(hwnd, id, CB_GETLBTEXT, static_cast<WPARAM>(idx), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return text;
  }

  static std::vector<std::string> Numbers(int from, int to)
  {
    std::vector<std::string> texts;
    for (int i = from; i <= to; ++i)
      texts.push_back(std::to_string(i));
    return texts;
  }

  static int ChannelsOf(const IPlugAPPHost& host, const std::string& device, bool input)
  {
    return DeviceChannels(host.mAudioDevices, FindDevice(host.mAudioDevices, device, input), input);
  }

  // The channel and rate lists, which follow the chosen devices.
  static void FillDeviceDetails(IPlugAPPHost& host, HWND hwnd)
  {
    const AppState& s = host.mState;
    const std::vector<std::string> ins = Numbers(1, ChannelsOf(host, s.mAudioInDev, true));
    const std::vector<std::string> outs = Numbers(1, ChannelsOf(host, s.mAudioOutDev, false));
    Fill(hwnd, kPrefsAudioInL, ins, std::to_string(s.mAudioInChanL));
    Fill(hwnd, kPrefsAudioInR, ins, std::to_string(s.mAudioInChanR));
    Fill(hwnd, kPrefsAudioOutL, outs, std::to_string(s.mAudioOutChanL));
    Fill(hwnd, kPrefsAudioOutR, outs, std::to_string(s.mAudioOutChanR));
    std::vector<std::string> rates;
    for (int rate : host.GetCommonSampleRates())
      rates.push_back(std::to_string(rate));
    Fill(hwnd, kPrefsSampleRate, rates, std::to_string(s.mAudioSR));
  }

  static void FillAudio(IPlugAPPHost& host, HWND hwnd)
  {
    const AppState& s = host.mState;
    Fill(hwnd, kPrefsAudioDriver, host.mDriverNames, s.mAudioDriver);
    Fill(hwnd, kPrefsAudioInDev, host.GetAudioInputNames(), s.mAudioInDev);
    Fill(hwnd, kPrefsAudioOutDev, host.GetAudioOutputNames(), s.mAudioOutDev);
    Fill(hwnd, kPrefsBufferSize, {kBufferSizeOptions.begin(), kBufferSizeOptions.end()}, std::to_string(s.mBufferSize));
    FillDeviceDetails(host, hwnd);
  }

  static void FillMidi(IPlugAPPHost& host, HWND hwnd)
  {
    const AppState& s = host.mState;
    const auto channelText = [](int channel) {
      return channel == 0 ? std::string(kAllChannels) : std::to_string(channel);
    };
    std::vector<std::string> channels = Numbers(1, kNumMidiChannels);
    channels.insert(channels.begin(), kAllChannels);
    Fill(hwnd, kPrefsMidiInDev, host.mMidiInputNames, s.mMidiInDev);
    Fill(hwnd, kPrefsMidiOutDev, host.mMidiOutputNames, s.mMidiOutDev);
    Fill(hwnd, kPrefsMidiInChan, host.mMidiIn ? channels : std::vector<std::string>{}, channelText(s.mMidiInChan));
    Fill(hwnd, kPrefsMidiOutChan, host.mMidiOut ? channels : std::vector<std::string>{}, channelText(s.mMidiOutChan));
  }

  // The entry read as a decimal number; fallback for "all" or an empty list.
  static int NumberOf(const std::string& text, int fallback)
  {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : fallback;
  }

  static void ApplyMidiChannel(IPlugAPPHost& host)
  {
    host.mMidiInChanFilter.store(host.mState.mMidiInChan, std::memory_order_relaxed);
  }

  // Puts the set-up back to what it was when the dialog opened and runs it again. Applying
  // a set-up may have written its device names to the settings file, so the file is
  // written again with the set-up that now runs.
  static void Restore(IPlugAPPHost& host)
  {
    host.mState = host.mPrefsOpenState;
    ApplyMidiChannel(host);
    host.TryToChangeAudioDriverType();
    host.ProbeAudioIO();
    host.TryToChangeAudio();
    host.SelectMIDIDevice(kInput, host.mState.mMidiInDev.c_str());
    host.SelectMIDIDevice(kOutput, host.mState.mMidiOutDev.c_str());
    host.UpdateINI();
  }

  // Starts the desktop's audio settings tool, or says why none started.
  static void OpenAudioSettingsTool(IPlugAPPHost& host, HWND hwnd)
  {
    std::string text;
    switch (host.mDevices->OpenAudioSettingsTool())
    {
      case AppDeviceLayer::ToolLaunch::kStarted: return;
      case AppDeviceLayer::ToolLaunch::kNotInstalled:
      {
        const std::vector<std::string>& names = AudioSettingsToolNames();
        text = "No audio settings tool is installed. Config... looks for ";
        for (size_t i = 0; i < names.size(); ++i)
          text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
        text += ".";
        break;
      }
      case AppDeviceLayer::ToolLaunch::kFailed: text = "The audio settings tool could not be started."; break;
    }
    MessageBox(hwnd, text.c_str(), host.mPlug->GetProductName(), MB_OK);
  }

  static void OnSelection(IPlugAPPHost& host, HWND hwnd, int id)
  {
    AppState& s = host.mState;
    const std::string text = Selected(hwnd, id);
    switch (id)
    {
      case kPrefsAudioDriver:
        if (text == s.mAudioDriver)
          return;
        s.mAudioDriver = text;
        host.mPrefsDriverChanged = true; // the running stream ends with the old driver
        host.TryToChangeAudioDriverType();
        host.ProbeAudioIO();
        FillAudio(host, hwnd);
        return;
      case kPrefsAudioInDev:
        s.mAudioInDev = text;
        FillDeviceDetails(host, hwnd);
        return;
      case kPrefsAudioOutDev:
        s.mAudioOutDev = text;
        FillDeviceDetails(host, hwnd);
        return;
      case kPrefsAudioInL: s.mAudioInChanL = NumberOf(text, s.mAudioInChanL); return;
      case kPrefsAudioInR: s.mAudioInChanR = NumberOf(text, s.mAudioInChanR); return;
      case kPrefsAudioOutL: s.mAudioOutChanL = NumberOf(text, s.mAudioOutChanL); return;
      case kPrefsAudioOutR: s.mAudioOutChanR = NumberOf(text, s.mAudioOutChanR); return;
      case kPrefsSampleRate: s.mAudioSR = NumberOf(text, s.mAudioSR); return;
      case kPrefsBufferSize: s.mBufferSize = NumberOf(text, s.mBufferSize); return;
      case kPrefsMidiInDev: host.SelectMIDIDevice(kInput, text.c_str()); return;
      case kPrefsMidiOutDev: host.SelectMIDIDevice(kOutput, text.c_str()); return;
      case kPrefsMidiInChan:
        s.mMidiInChan = NumberOf(text, 0);
        ApplyMidiChannel(host);
        return;
      case kPrefsMidiOutChan: s.mMidiOutChan = NumberOf(text, 0); return;
      default: return;
    }
  }
};

INT_PTR IPlugAPPHost::PreferencesDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM)
{
  IPlugAPPHost* host = sInstance.get();
  if (!host)
    return FALSE;

  switch (msg)
  {
    case WM_INITDIALOG:
      // A second request while the dialog is open (its menu bar's Preferences command) only
      // brings the open one to the front: it must not take the opening set-up that Cancel
      // puts back.
      if (host->mPrefsWindow)
      {
        ShowWindow(host->mPrefsWindow, SW_SHOW);
        EndDialog(hwnd, IDCANCEL);
        return TRUE;
      }
      host->mPrefsWindow = hwnd;
      host->mPrefsOpenState = host->mState;
      host->mPrefsAppliedState = host->mState;
      host->mPrefsDriverChanged = false;
      PrefsDialog::FillAudio(*host, hwnd);
      PrefsDialog::FillMidi(*host, hwnd);
      return TRUE;

    case WM_COMMAND:
    {
      const int id = static_cast<int>(LOWORD(wParam));
      const int notification = static_cast<int>(HIWORD(wParam));
      switch (id)
      {
        case kPrefsOK:
          if (host->mState != host->mPrefsAppliedState || host->mPrefsDriverChanged)
            host->TryToChangeAudio();
          EndDialog(hwnd, IDOK);
          return FALSE;
        case kPrefsApply:
          host->TryToChangeAudio();
          host->mPrefsAppliedState = host->mState;
          host->mPrefsDriverChanged = false;
          return FALSE;
        case kPrefsCancel:
          if (host->mState != host->mPrefsOpenState || host->mPrefsAppliedState != host->mPrefsOpenState ||
              host->mPrefsDriverChanged)
            PrefsDialog::Restore(*host);
          EndDialog(hwnd, IDCANCEL);
          return FALSE;
        case kPrefsAudioSettingsTool:
          if (notification == BN_CLICKED)
            PrefsDialog::OpenAudioSettingsTool(*host, hwnd);
          return FALSE;
        default:
          if (notification == CBN_SELCHANGE)
            PrefsDialog::OnSelection(*host, hwnd, id);
          return FALSE;
      }
    }
    case WM_DESTROY:
      if (host->mPrefsWindow == hwnd)
        host->mPrefsWindow = nullptr;
      return FALSE;
    default: return FALSE;
  }
}

} // namespace iplug
