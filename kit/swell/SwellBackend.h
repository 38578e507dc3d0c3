// The seam between the window layer's model and what shows it. One backend is chosen at
// start-up (SwellSetBackend): the GTK one for the program (SwellGtk.h), the scripted one for
// tests (SwellScripted.h). The backend calls the SwellOn* functions when the user acts.
#pragma once

#include <cstdint>
#include <memory>

#include "kit/swell/SwellModel.h"

class SwellBackend
{
public:
  virtual ~SwellBackend() = default;

  // A hidden top-level window for a dialog, with an empty client area.
  virtual void CreateWindow(HWND hwnd) = 0;
  // A control in its dialog, at its mRect.
  virtual void CreateControl(HWND control) = 0;
  // Frees what CreateWindow or CreateControl made; no SwellOn* call names the handle afterwards.
  virtual void DestroyNative(HWND hwnd) = 0;
  // Sizes the window to the model's client size (and menu bar), and moves it to the model's
  // position once it has one (mPlaced).
  virtual void ApplyGeometry(HWND hwnd) = 0;
  // Holds the client area within the model's limits (mLimits); the frame and the menu bar come
  // on top, as on a desktop whose menu bar lies outside the window.
  virtual void ApplySizeLimits(HWND hwnd) = 0;
  virtual void Show(HWND hwnd, bool visible) = 0;
  // Shows the menu as the window's menu bar (null removes it); answers the bar's height.
  virtual int SetMenuBar(HWND hwnd, HMENU menu) = 0;
  // The combo's entries or selection changed in the model.
  virtual void ComboChanged(HWND control) = 0;
  // Runs until EndModal is called for this window.
  virtual void RunModal(HWND hwnd) = 0;
  virtual void EndModal(HWND hwnd) = 0;
  virtual int MessageBox(HWND parent, const char* text, const char* caption, UINT type) = 0;
  // Fires SwellOnTimer(hwnd, id) every ms milliseconds until StopTimer; answers a token.
  virtual uint64_t StartTimer(HWND hwnd, UINT_PTR id, UINT ms) = 0;
  virtual void StopTimer(uint64_t token) = 0;
  // The main screen's size; false when there is no screen.
  virtual bool ScreenSize(int* width, int* height) = 0;
  virtual void PostQuit() = 0;
};

// Installs the backend (replacing and deleting an earlier one) or, with null, removes it.
// Without a backend no window can be made and no message box shown.
void SwellSetBackend(std::unique_ptr<SwellBackend> backend);
SwellBackend* SwellGetBackend();

// The program is ending (a termination signal): every modal dialog is closed as its close
// button would close it, innermost first, and from then on a modal dialog ends at once with
// IDCANCEL and a message box answers at once as a closed one does, so that no new loop holds
// the program. Message boxes already showing are ended by whoever runs the toolkit's loop.
void SwellEndModalLoops();

// What the user did, reported by the backend.
void SwellOnTimer(HWND hwnd, UINT_PTR id);
void SwellOnButtonClicked(HWND control);
void SwellOnComboSelected(HWND control, int index);
void SwellOnCloseRequested(HWND hwnd);
void SwellOnClientResized(HWND hwnd, int clientW, int clientH, int sizeType);
void SwellOnFrameChanged(HWND hwnd, int x, int y, int frameW, int frameH);
void SwellOnMenuCommand(HWND hwnd, int id);
// A key the focused widget left alone: Escape is the Cancel command, Return the default
// button's command.
void SwellOnKey(HWND hwnd, int virtualKey);
