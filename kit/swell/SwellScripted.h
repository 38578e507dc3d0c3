// The scripted backend of the window layer, for tests: nothing is drawn. It records what the
// program asked for (windows shown, menu bars, message boxes, timers, quit requests), answers
// message boxes from a queue, runs a test's script when a modal dialog opens, and lets the test
// act as the user would (fire a timer, click, choose an entry or a menu item, close, resize).
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "kit/swell/SwellBackend.h"

class SwellScripted : public SwellBackend
{
public:
  struct MessageBoxRecord
  {
    HWND parent;
    std::string text;
    std::string caption;
    UINT type;
    int answer;
  };

  struct TimerRecord
  {
    uint64_t token;
    HWND hwnd;
    UINT_PTR id;
    UINT ms;
  };

  // Installs a new scripted backend and answers it; it lives until the next SwellSetBackend.
  static SwellScripted& Install();

  // Set up by the test.
  int mScreenW = 1920;
  int mScreenH = 1080;
  bool mHasScreen = true;
  int mFrameW = 0; // frame the desktop would draw around a window
  int mFrameH = 0;
  int mMenuBarH = 24;                     // height of a window's menu bar
  std::deque<int> mMessageBoxAnswers;     // taken in turn; when empty: IDOK, or IDNO for Yes/No
  std::function<void(HWND)> mModalScript; // runs when a modal dialog opens; it is cancelled
                                          // (IDCANCEL) if the script leaves it open

  // Recorded.
  std::vector<HWND> mWindows; // live dialog windows, in the order they were made
  std::vector<MessageBoxRecord> mMessageBoxes;
  std::vector<TimerRecord> mTimers; // running timers
  std::vector<HWND> mModalStack;    // modal dialogs running now, innermost last
  int mQuitRequests = 0;

  // Acting as the user.
  bool FireTimer(HWND hwnd, UINT_PTR id); // false when no such timer runs
  void Click(HWND control);
  void ChooseComboItem(HWND control, int index);
  bool ChooseMenuItem(HWND hwnd, UINT id); // false when the window's bar has no such item
  void Close(HWND hwnd);
  void Resize(HWND hwnd, int clientW, int clientH, int sizeType = SIZE_RESTORED);
  void PressKey(HWND hwnd, int virtualKey);

  const TimerRecord* FindTimer(HWND hwnd, UINT_PTR id) const;
  // The menu the window's bar shows (its own, or the default menu of a modal window); null for none.
  HMENU MenuBar(HWND hwnd) const;

  void CreateWindow(HWND hwnd) override;
  void CreateControl(HWND) override {}
  void DestroyNative(HWND hwnd) override;
  void ApplyGeometry(HWND) override {}
  void ApplySizeLimits(HWND) override {}
  void Show(HWND, bool) override {}
  int SetMenuBar(HWND hwnd, HMENU menu) override;
  void ComboChanged(HWND) override {}
  void RunModal(HWND hwnd) override;
  void EndModal(HWND) override {}
  int MessageBox(HWND parent, const char* text, const char* caption, UINT type) override;
  uint64_t StartTimer(HWND hwnd, UINT_PTR id, UINT ms) override;
  void StopTimer(uint64_t token) override;
  bool ScreenSize(int* width, int* height) override;
  void PostQuit() override { ++mQuitRequests; }

private:
  struct Bar
  {
    HWND hwnd;
    HMENU menu;
  };
  std::vector<Bar> mBars;
  uint64_t mNextToken = 1;
};
