// The Preferences dialog on the scripted window layer, built from the application's resource:
// its lists, OK that applies a changed set-up, Apply, Cancel that puts the opening set-up back,
// the MIDI ports taken at once, and the audio settings tool.
#include "HostFixture.h"

#include "app/resource.h"
#include "kit/app/PrefsControls.h"

namespace apphosttest
{
namespace
{

static_assert(iplug::kPrefsAudioDriver == IDC_COMBO_AUDIO_DRIVER && iplug::kPrefsAudioInDev == IDC_COMBO_AUDIO_IN_DEV &&
                iplug::kPrefsAudioOutDev == IDC_COMBO_AUDIO_OUT_DEV &&
                iplug::kPrefsBufferSize == IDC_COMBO_AUDIO_BUF_SIZE && iplug::kPrefsSampleRate == IDC_COMBO_AUDIO_SR &&
                iplug::kPrefsAudioInL == IDC_COMBO_AUDIO_IN_L && iplug::kPrefsAudioInR == IDC_COMBO_AUDIO_IN_R &&
                iplug::kPrefsAudioOutL == IDC_COMBO_AUDIO_OUT_L && iplug::kPrefsAudioOutR == IDC_COMBO_AUDIO_OUT_R &&
                iplug::kPrefsMidiInDev == IDC_COMBO_MIDI_IN_DEV && iplug::kPrefsMidiOutDev == IDC_COMBO_MIDI_OUT_DEV &&
                iplug::kPrefsMidiInChan == IDC_COMBO_MIDI_IN_CHAN &&
                iplug::kPrefsMidiOutChan == IDC_COMBO_MIDI_OUT_CHAN &&
                iplug::kPrefsAudioSettingsTool == IDC_BUTTON_OS_DEV_SETTINGS && iplug::kPrefsApply == IDAPPLY &&
                iplug::kPrefsOK == IDOK && iplug::kPrefsCancel == IDCANCEL,
              "the host drives the dialog resource's controls");

using Texts = std::vector<std::string>;

class PrefsTest : public HostTest
{
protected:
  static Texts Items(HWND dlg, int id)
  {
    Texts texts;
    const LRESULT count = SendDlgItemMessage(dlg, id, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
    {
      char text[256] = {};
      SendDlgItemMessage(dlg, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      texts.emplace_back(text);
    }
    return texts;
  }

  static std::string Selected(HWND dlg, int id)
  {
    const LRESULT sel = SendDlgItemMessage(dlg, id, CB_GETCURSEL, 0, 0);
    return sel == CB_ERR ? "<none>" : Items(dlg, id)[static_cast<size_t>(sel)];
  }

  void Choose(HWND dlg, int id, const std::string& text)
  {
    const Texts items = Items(dlg, id);
    const auto it = std::find(items.begin(), items.end(), text);
    ASSERT_NE(it, items.end()) << text;
    mUi->ChooseComboItem(GetDlgItem(dlg, id), static_cast<int>(it - items.begin()));
  }

  void Click(HWND dlg, int id) { mUi->Click(GetDlgItem(dlg, id)); }

  INT_PTR RunPrefs(std::function<void(HWND)> script)
  {
    mUi->mModalScript = std::move(script);
    return SWELL_DialogBox(SWELL_curmodule_dialogresource_head, MAKEINTRESOURCE(IDD_DIALOG_PREF), nullptr,
                           IPlugAPPHost::PreferencesDlgProc, 0);
  }
};

TEST_F(PrefsTest, ListsTheDriversDevicesRatesAndPorts)
{
  StartHost();
  RunPrefs([&](HWND dlg) {
    EXPECT_EQ(Items(dlg, IDC_COMBO_AUDIO_DRIVER), (Texts{"JACK", "PulseAudio", "ALSA"}));
    EXPECT_EQ(Selected(dlg, IDC_COMBO_AUDIO_DRIVER), "PulseAudio");
    EXPECT_EQ(Items(dlg, IDC_COMBO_AUDIO_IN_DEV), Texts{"Monitor of Null Output"});
    EXPECT_EQ(Selected(dlg, IDC_COMBO_AUDIO_OUT_DEV), "Null Output");
    EXPECT_EQ(Items(dlg, IDC_COMBO_AUDIO_OUT_L), (Texts{"1", "2"}));
    EXPECT_EQ(Selected(dlg, IDC_COMBO_AUDIO_OUT_R), "2");
    EXPECT_EQ(Items(dlg, IDC_COMBO_AUDIO_SR), (Texts{"44100", "48000"}));
    EXPECT_EQ(Selected(dlg, IDC_COMBO_AUDIO_SR), "44100");
    EXPECT_EQ(Items(dlg, IDC_COMBO_AUDIO_BUF_SIZE),
              Texts(iplug::kBufferSizeOptions.begin(), iplug::kBufferSizeOptions.end()));
    EXPECT_EQ(Selected(dlg, IDC_COMBO_AUDIO_BUF_SIZE), "512");
    EXPECT_EQ(Items(dlg, IDC_COMBO_MIDI_OUT_DEV),
              (Texts{"off", "virtual output", "Midi Through:Midi Through Port-0", "Synth:Synth In"}));
    EXPECT_EQ(Selected(dlg, IDC_COMBO_MIDI_IN_DEV), "off");
    EXPECT_EQ(Items(dlg, IDC_COMBO_MIDI_IN_CHAN).size(), 17u);
    EXPECT_EQ(Selected(dlg, IDC_COMBO_MIDI_IN_CHAN), "all");
  });
}

TEST_F(PrefsTest, WithoutDevicesOnlyDriversAndBufferSizesAreListedAndNothingOpens)
{
  StartHost(true);
  const INT_PTR result = RunPrefs([&](HWND dlg) {
    EXPECT_EQ(Items(dlg, IDC_COMBO_AUDIO_DRIVER).size(), 3u);
    EXPECT_EQ(Items(dlg, IDC_COMBO_AUDIO_BUF_SIZE).size(), iplug::kBufferSizeOptions.size());
    for (int id : {IDC_COMBO_AUDIO_IN_DEV, IDC_COMBO_AUDIO_OUT_DEV, IDC_COMBO_AUDIO_SR, IDC_COMBO_AUDIO_IN_L,
                   IDC_COMBO_AUDIO_OUT_R, IDC_COMBO_MIDI_IN_DEV, IDC_COMBO_MIDI_OUT_DEV, IDC_COMBO_MIDI_IN_CHAN,
                   IDC_COMBO_MIDI_OUT_CHAN})
      EXPECT_TRUE(Items(dlg, id).empty()) << id;
    Choose(dlg, IDC_COMBO_AUDIO_DRIVER, "ALSA");
    Choose(dlg, IDC_COMBO_AUDIO_BUF_SIZE, "1024");
    Click(dlg, IDAPPLY);
    Click(dlg, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(mDevices->mDriversCreated.empty());
  EXPECT_TRUE(mDevices->mStreamsOpened.empty());
  EXPECT_TRUE(mUi->mMessageBoxes.empty());
}

TEST_F(PrefsTest, OkAppliesAChangedSetUpThatUpdateIniWrites)
{
  IPlugAPPHost& host = StartHost();
  const INT_PTR result = RunPrefs([&](HWND dlg) {
    Choose(dlg, IDC_COMBO_AUDIO_DRIVER, "ALSA");
    EXPECT_EQ(Items(dlg, IDC_COMBO_AUDIO_OUT_DEV), (Texts{"default", "hw:Loopback"}));
    Choose(dlg, IDC_COMBO_AUDIO_OUT_DEV, "hw:Loopback");
    Choose(dlg, IDC_COMBO_AUDIO_SR, "48000");
    Choose(dlg, IDC_COMBO_AUDIO_BUF_SIZE, "96");
    Choose(dlg, IDC_COMBO_AUDIO_OUT_L, "2");
    Click(dlg, IDOK);
  });
  ASSERT_EQ(result, IDOK);
  ASSERT_EQ(mDevices->mStreamsOpened.size(), 2u);
  const auto& stream = mDevices->mStreamsOpened.back();
  EXPECT_EQ(stream.mDriver, "ALSA");
  EXPECT_EQ(host.GetAudioDevices()[static_cast<size_t>(stream.mSetup.mOutputDevice)].mName, "hw:Loopback");
  EXPECT_EQ(stream.mSetup.mSampleRate, 48000);
  EXPECT_EQ(stream.mBufferFrames, 96);
  EXPECT_EQ(stream.mSetup.mOutputChannels, 2);
  host.UpdateINI(); // the main window writes the settings after IDOK
  EXPECT_EQ(Setting("audio", "driver"), "ALSA");
  EXPECT_EQ(Setting("audio", "outdev"), "hw:Loopback");
  EXPECT_EQ(Setting("audio", "buffer"), "96");
  EXPECT_EQ(Setting("audio", "out1"), "2");

  // OK without a change opens nothing again.
  EXPECT_EQ(RunPrefs([&](HWND dlg) { Click(dlg, IDOK); }), IDOK);
  EXPECT_EQ(mDevices->mStreamsOpened.size(), 2u);
}

TEST_F(PrefsTest, CancelPutsBackAndReappliesTheOpeningSetUp)
{
  IPlugAPPHost& host = StartHost();
  const IPlugAPPHost::AppState before = host.GetState();
  const std::string settings = ReadSettings();
  const INT_PTR result = RunPrefs([&](HWND dlg) {
    Choose(dlg, IDC_COMBO_AUDIO_DRIVER, "ALSA");
    Choose(dlg, IDC_COMBO_AUDIO_BUF_SIZE, "1024");
    Choose(dlg, IDC_COMBO_MIDI_IN_DEV, "Keys:Keys MIDI 1");
    Choose(dlg, IDC_COMBO_MIDI_IN_CHAN, "5");
    Click(dlg, IDAPPLY);
    EXPECT_EQ(mDevices->mStreamsOpened.back().mDriver, "ALSA");
    EXPECT_EQ(mDevices->mMidiIn.mOpenPort, "Keys:Keys MIDI 1 20:0");
    Click(dlg, IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(host.GetState(), before);
  const auto& stream = mDevices->mStreamsOpened.back();
  EXPECT_EQ(stream.mDriver, "PulseAudio");
  EXPECT_EQ(stream.mBufferFrames, 512);
  EXPECT_TRUE(mDevices->mMidiIn.mOpenPort.empty());
  EXPECT_EQ(ReadSettings(), settings);

  // A driver chosen and chosen back has still ended the stream: Cancel starts it again.
  const size_t opened = mDevices->mStreamsOpened.size();
  RunPrefs([&](HWND dlg) {
    Choose(dlg, IDC_COMBO_AUDIO_DRIVER, "ALSA");
    Choose(dlg, IDC_COMBO_AUDIO_DRIVER, "PulseAudio");
    Click(dlg, IDCANCEL);
  });
  EXPECT_EQ(mDevices->mStreamsOpened.size(), opened + 1);
  EXPECT_EQ(mDevices->mStreamsOpened.back().mDriver, "PulseAudio");
}

TEST_F(PrefsTest, ConfigStartsTheAudioSettingsToolOrSaysWhichToolsItLooksFor)
{
  StartHost();
  RunPrefs([&](HWND dlg) { Click(dlg, IDC_BUTTON_OS_DEV_SETTINGS); });
  EXPECT_EQ(mDevices->mSettingsToolLaunches, 1);
  EXPECT_TRUE(mUi->mMessageBoxes.empty());

  mDevices->mSettingsToolInstalled = false;
  RunPrefs([&](HWND dlg) { Click(dlg, IDC_BUTTON_OS_DEV_SETTINGS); });
  ASSERT_EQ(mUi->mMessageBoxes.size(), 1u);
  EXPECT_EQ(mUi->mMessageBoxes[0].text,
            "No audio settings tool is installed. Config... looks for pavucontrol, qpwgraph and qjackctl.");
}

// The dialog's own menu bar offers Preferences again: the request only brings the open dialog
// forward, so Cancel still puts back the set-up the first one opened with.
TEST_F(PrefsTest, ASecondRequestWhileOpenKeepsTheOneDialogAndItsOpeningSetUp)
{
  IPlugAPPHost& host = StartHost();
  const IPlugAPPHost::AppState before = host.GetState();
  int dialogsRun = 0;
  const INT_PTR result = RunPrefs([&](HWND dlg) {
    ++dialogsRun;
    EXPECT_EQ(host.GetPreferencesWindow(), dlg);
    Choose(dlg, IDC_COMBO_AUDIO_BUF_SIZE, "1024");
    Click(dlg, IDAPPLY);
    EXPECT_EQ(SWELL_DialogBox(SWELL_curmodule_dialogresource_head, MAKEINTRESOURCE(IDD_DIALOG_PREF), nullptr,
                              IPlugAPPHost::PreferencesDlgProc, 0),
              IDCANCEL);
    EXPECT_EQ(mUi->mWindows, std::vector<HWND>{dlg});
    EXPECT_EQ(host.GetPreferencesWindow(), dlg);
    Click(dlg, IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(dialogsRun, 1);
  EXPECT_EQ(host.GetState(), before);
  EXPECT_EQ(mDevices->mStreamsOpened.back().mBufferFrames, 512);

  // Once closed, the next request opens it again.
  EXPECT_EQ(host.GetPreferencesWindow(), nullptr);
  EXPECT_EQ(RunPrefs([&](HWND dlg) { Click(dlg, IDOK); }), IDOK);
}

} // namespace
} // namespace apphosttest
