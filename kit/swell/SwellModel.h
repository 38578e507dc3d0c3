// The model behind the window layer's handles: what a window, a control and a menu are. The
// calls of swell.h read and change it; a backend shows it. Only the layer and its backends
// include this header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/swell/swell.h"

enum class SwellKind
{
  Dialog,
  Button,
  Combo,
  Label,
  Group
};

struct SwellTimer
{
  UINT_PTR id;
  TIMERPROC proc;
  uint64_t token; // the backend's handle of the running timer
};

struct HWND__
{
  uint64_t mSerial = 0; // unique for the process: tells a new window from a freed one at the same address
  SwellKind mKind = SwellKind::Dialog;
  HWND mParent = nullptr; // a dialog's owner, or the dialog a control sits in
  std::vector<HWND> mControls;
  DLGPROC mProc = nullptr;
  std::string mText; // window title or control text
  int mId = 0;
  int mFlag = 0;
  int mStyle = 0;
  int mWindowFlags = 0;

  // A control's place in its dialog's client area.
  RECT mRect{};

  // A dialog's geometry: the outer window is the client area plus the menu bar above it plus
  // the frame the desktop draws around it.
  int mX = 0, mY = 0;
  bool mPlaced = false; // the position was set, or reported by the desktop
  int mClientW = 0, mClientH = 0;
  int mFrameW = 0, mFrameH = 0;
  int mMenuBarH = 0;
  int mSizeType = SIZE_RESTORED;
  MINMAXINFO mLimits{};

  bool mVisible = false;
  bool mDestroying = false;
  HMENU mMenu = nullptr; // owned: destroyed with the window

  bool mModal = false;
  bool mModalEnded = false;
  INT_PTR mModalResult = 0;

  std::vector<std::string> mItems; // combo entries
  int mCurSel = -1;

  std::vector<SwellTimer> mTimers;

  void* mNative = nullptr; // the backend's own data
};

struct SwellMenuItem
{
  std::string text;
  UINT id = 0;
  UINT type = MFT_STRING;
  UINT state = 0;
  uintptr_t data = 0;
  HMENU submenu = nullptr; // owned
  int accelKey = 0;        // a character ('S', ',') or 0 for none
  unsigned accelFlags = 0; // FSHIFT, FCONTROL, FALT
};

struct HMENU__
{
  std::vector<SwellMenuItem> mItems;
};

// A new window or control, registered as live, with a fresh serial.
HWND SwellNewWindow(SwellKind kind);
// Messages to a control (combo-box messages); answered by the layer, not by a procedure.
LRESULT SwellControlMessage(HWND control, UINT msg, WPARAM wParam, LPARAM lParam);
// Looks a window up among the live ones; null when it was destroyed (or never existed).
HWND SwellFindWindow(HWND hwnd);
// True while the window that had this serial is alive.
bool SwellWindowAlive(HWND hwnd, uint64_t serial);
// The live dialogs (top-level windows), in no particular order.
std::vector<HWND> SwellLiveDialogs();
// Asks the dialog's procedure for its size limits (WM_GETMINMAXINFO) and hands them to the
// backend. False when the procedure destroyed the window meanwhile.
bool SwellQueryLimits(HWND dialog);
// Tells the dialog's procedure its client size (WM_SIZE).
void SwellSendSize(HWND dialog);
// Modal dialogs and message boxes run again after SwellEndModalLoops: a new backend starts
// afresh.
void SwellAllowModalLoops();
// The item with this id, searched depth first through the submenus; null when none has it.
SwellMenuItem* SwellFindMenuItem(HMENU menu, UINT id);
// Splits an item text into what is shown and the key of "\tCtrl+Shift+S"; "&" marks stay.
void SwellParseAccelerator(const std::string& text, std::string* label, int* key, unsigned* flags);
