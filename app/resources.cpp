// The standalone application's windows and menu as window-layer resources: the main window,
// the audio and MIDI Preferences dialog and the menu the menu bar is built from. They register
// themselves during static initialisation, before main runs (this file is linked as an object,
// never dropped from a static library).
#include <iterator>

#include "app/resource.h"
#include "kit/swell/swell.h"

namespace
{
constexpr int kMainFlags = SWELL_DLG_WS_RESIZABLE | SWELL_DLG_WS_FLIPPED | SWELL_DLG_WS_OPAQUE;
constexpr int kMainWidth = 600;
constexpr int kMainHeight = 600;
constexpr float kMainScale = 1.0f;

constexpr int kPrefFlags = SWELL_DLG_WS_RESIZABLE | SWELL_DLG_WS_FLIPPED;
constexpr float kPrefScale = 1.5f;
// 223 x 309 dialog units at the scale 1.5, truncated.
constexpr int kPrefWidth = 334;
constexpr int kPrefHeight = 463;

constexpr const char* B = kSwellKindButton;
constexpr const char* C = kSwellKindCombo;
constexpr const char* L = kSwellKindLabel;
constexpr const char* G = kSwellKindGroup;
constexpr int kDef = kSwellButtonDefault;
constexpr int kLeft = kSwellLabelLeft;
constexpr int kList = CBS_DROPDOWNLIST;

// kind, flag, text, id, x, y, w, h, style
const SWELL_DlgResourceEntry kPrefRows[] = {
  {B, kDef, "OK", IDOK, 110, 285, 50, 14, 0},
  {B, 0, "Apply", IDAPPLY, 54, 285, 50, 14, 0},
  {B, 0, "Cancel", IDCANCEL, 166, 285, 50, 14, 0},
  {C, 0, "", IDC_COMBO_AUDIO_DRIVER, 20, 35, 100, 100, kList},
  {L, kLeft, "Driver Type", 0, 22, 25, 38, 8, 0},
  {C, 0, "", IDC_COMBO_AUDIO_IN_DEV, 20, 65, 100, 200, kList},
  {L, kLeft, "Input Device", 0, 20, 55, 42, 8, 0},
  {C, 0, "", IDC_COMBO_AUDIO_OUT_DEV, 20, 95, 100, 200, kList},
  {L, kLeft, "Output Device", 0, 20, 85, 47, 8, 0},
  {C, 0, "", IDC_COMBO_AUDIO_BUF_SIZE, 135, 35, 65, 100, kList},
  {L, kLeft, "Buffer Size", 0, 137, 25, 46, 8, 0},
  {C, 0, "", IDC_COMBO_AUDIO_SR, 135, 95, 65, 200, kList},
  {L, kLeft, "Sampling Rate", 0, 135, 85, 47, 8, 0},
  {G, 0, "Audio Device Settings", 0, 5, 10, 210, 170, 0},
  {B, 0, "Config...", IDC_BUTTON_OS_DEV_SETTINGS, 135, 155, 65, 14, 0},
  {C, 0, "", IDC_COMBO_AUDIO_IN_L, 20, 125, 40, 200, kList},
  {L, kLeft, "Input 1 (L)", 0, 20, 115, 33, 8, 0},
  {C, 0, "", IDC_COMBO_AUDIO_IN_R, 65, 126, 40, 200, kList},
  {L, kLeft, "Input 2 (R)", 0, 65, 115, 34, 8, 0},
  {C, 0, "", IDC_COMBO_AUDIO_OUT_L, 20, 155, 40, 200, kList},
  {L, kLeft, "Output 1 (L)", 0, 20, 145, 38, 8, 0},
  {C, 0, "", IDC_COMBO_AUDIO_OUT_R, 65, 155, 40, 200, kList},
  {L, kLeft, "Output 2 (R)", 0, 65, 145, 40, 8, 0},
  {G, 0, "MIDI Device Settings", 0, 5, 190, 210, 85, 0},
  {C, 0, "", IDC_COMBO_MIDI_OUT_DEV, 15, 250, 100, 200, kList},
  {L, kLeft, "Output Device", 0, 15, 240, 47, 8, 0},
  {C, 0, "", IDC_COMBO_MIDI_IN_DEV, 15, 220, 100, 200, kList},
  {L, kLeft, "Input Device", 0, 15, 210, 42, 8, 0},
  {L, kLeft, "Input Channel", 0, 125, 210, 45, 8, 0},
  {C, 0, "", IDC_COMBO_MIDI_IN_CHAN, 125, 220, 50, 200, kList},
  {L, kLeft, "Output Channel", 0, 125, 240, 50, 8, 0},
  {C, 0, "", IDC_COMBO_MIDI_OUT_CHAN, 125, 250, 50, 200, kList},
};

constexpr int kPopup = kSwellMenuPopup;
constexpr int kEnd = kSwellMenuEndPopup;

// text, id, flags
const SWELL_MenuGen_Entry kMenuRows[] = {
  {"&File", kPopup, 0},
  {"&Preferences...\tCtrl+,", ID_PREFERENCES, 0},
  {"&Quit", ID_QUIT, 0},
  {nullptr, kEnd, 0},
  {"&Debug", kPopup, 0},
  {"&Live Edit Mode\tCtrl+E", ID_LIVE_EDIT, 0},
  {"&Show Control Bounds\tCtrl+B", ID_SHOW_BOUNDS, 0},
  {"&Show Drawn Area\tCtrl+D", ID_SHOW_DRAWN, 0},
  {"&Show FPS\tCtrl+F", ID_SHOW_FPS, 0},
  {nullptr, 0, 0},
  {"&Save Screenshot\tCtrl+Shift+S", ID_SAVE_SCREENSHOT, 0},
  {nullptr, kEnd, 0},
  {"&Help", kPopup, 0},
  {"&About", ID_ABOUT, 0},
  {"&Read Manual", ID_READ_MANUAL, 0},
  {nullptr, kEnd, 0},
};

bool SizeToFit(int flags) { return !(flags & SWELL_DLG_WS_NOAUTOSIZE); }

void SWELL__dlg_cf__IDD_DIALOG_MAIN(HWND window, int flags)
{
  SWELL_MakeSetCurParms(kMainScale, kMainScale, 0, 0, window, false, SizeToFit(flags));
  SWELL_GenerateDialogFromList(nullptr, 0);
}

void SWELL__dlg_cf__IDD_DIALOG_PREF(HWND window, int flags)
{
  SWELL_MakeSetCurParms(kPrefScale, kPrefScale, 0, 0, window, false, SizeToFit(flags));
  SWELL_GenerateDialogFromList(kPrefRows, static_cast<int>(std::size(kPrefRows)));
}

void __swell_menu_cf__IDR_MENU1(HMENU menu)
{
  SWELL_GenerateMenuFromList(menu, kMenuRows, static_cast<int>(std::size(kMenuRows)));
}

SWELL_DialogResourceIndex gPrefRecord = {MAKEINTRESOURCE(IDD_DIALOG_PREF),
                                         "Preferences",
                                         kPrefFlags,
                                         SWELL__dlg_cf__IDD_DIALOG_PREF,
                                         kPrefWidth,
                                         kPrefHeight,
                                         nullptr};
SWELL_DialogResourceIndex gMainRecord = {MAKEINTRESOURCE(IDD_DIALOG_MAIN),
                                         "Ondavel",
                                         kMainFlags,
                                         SWELL__dlg_cf__IDD_DIALOG_MAIN,
                                         kMainWidth,
                                         kMainHeight,
                                         nullptr};
SWELL_MenuResourceIndex gMenuRecord = {MAKEINTRESOURCE(IDR_MENU1), __swell_menu_cf__IDR_MENU1, nullptr};

// Pushed in this order, the dialog list reads the main window, then Preferences.
struct Registration
{
  Registration()
  {
    gPrefRecord._next = SWELL_curmodule_dialogresource_head;
    SWELL_curmodule_dialogresource_head = &gPrefRecord;
    gMainRecord._next = SWELL_curmodule_dialogresource_head;
    SWELL_curmodule_dialogresource_head = &gMainRecord;
    gMenuRecord._next = SWELL_curmodule_menuresource_head;
    SWELL_curmodule_menuresource_head = &gMenuRecord;
  }
};

const Registration gRegistration;
} // namespace
