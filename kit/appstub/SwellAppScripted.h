// The stub's scripted backend, for tests: views and key events are plain records that a test
// makes; the backend reads them, records the key-downs it hands to a view, and answers window
// captures from what the test set.
#pragma once

#include <vector>

#include "kit/appstub/SwellApplication.h"

struct SwellScriptedView
{
  bool isText = false;
  std::vector<const void*> keyDowns; // events handed to the view, in order
};

struct SwellScriptedKeyEvent
{
  bool down = true;
  int virtualKey = 0;
  int flags = 1; // FVIRTKEY, plus modifier flags
};

class SwellAppScripted : public SwellAppBackend
{
public:
  // Installs a new scripted backend and answers it; it lives until the next SwellAppSetBackend.
  static SwellAppScripted& Install();

  bool mCaptureWorks = true;
  std::vector<unsigned char> mCapturePNG{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<HWND> mCaptured; // windows captured, in order

  bool IsTextView(void* view) override { return view && static_cast<SwellScriptedView*>(view)->isText; }
  bool IsKeyDown(const void* event) override { return static_cast<const SwellScriptedKeyEvent*>(event)->down; }
  int VirtualKey(const void* event, int* flags) override;
  void SendKeyDown(void* view, const void* event) override;
  bool CaptureWindowPNG(HWND hwnd, std::vector<unsigned char>* png) override;
};
