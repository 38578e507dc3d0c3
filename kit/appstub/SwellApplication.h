// The application stub: what starts a program written against the window layer and tells it
// of each event of the application's life. The program exports SWELLAppMain; the stub builds
// the application's main menu from the program's rows, runs the main loop and sends SWELLAppMain:
//   kSwellAppMsgLoad      before the loop starts (the program creates its objects)
//   kSwellAppMsgLaunched  once the loop runs (the program opens its windows)
//   kSwellAppMsgTerminate after the loop has ended
//   kSwellAppMsgCommand   an item of the application's own menu chosen; parm1 its command id.
//                         Here the main menu shows only inside the windows' menu bars (a copy
//                         that the program sets), whose items reach their window directly, so
//                         the GTK stub has no menu of its own that sends it.
//   kSwellAppMsgKey       a key pressed or released while no modal window runs; parm1 points to
//                         a SwellAppKeyMessage, parm2 is the key event. A non-zero answer
//                         consumes the event; with 0 it goes on to the window as usual.
// Key events and window pictures go through a backend (GTK in the program, scripted in tests),
// so that the program's handling of them can be tested without a display.
#pragma once

#include <memory>
#include <vector>

#include "kit/swell/swell.h"

constexpr int kSwellAppMsgLoad = 1;
constexpr int kSwellAppMsgLaunched = 2;
constexpr int kSwellAppMsgTerminate = 3;
constexpr int kSwellAppMsgCommand = 153;
constexpr int kSwellAppMsgKey = 256;

// The record of a key message: the focused view of the event's window, or null when the event
// belongs to no window.
struct SwellAppKeyMessage
{
  void* view;
};

extern "C" INT_PTR SWELLAppMain(int msg, INT_PTR parm1, INT_PTR parm2);

class SwellAppBackend
{
public:
  virtual ~SwellAppBackend() = default;
  // The view is a text entry or text editor being typed into.
  virtual bool IsTextView(void* view) = 0;
  virtual bool IsKeyDown(const void* event) = 0;
  // The Win32 virtual key of the event, and its modifier flags (FVIRTKEY and more).
  virtual int VirtualKey(const void* event, int* flags) = 0;
  // Hands the key-down event straight to the view, past the window's own key handling.
  virtual void SendKeyDown(void* view, const void* event) = 0;
  // The window's own content (its menu bar and views, nothing that covers it, all of it also
  // where it lies off the screen) as a PNG file's bytes; false when the window is not shown
  // or cannot be drawn.
  virtual bool CaptureWindowPNG(HWND hwnd, std::vector<unsigned char>* png) = 0;
};

// Installs the backend (replacing an earlier one) or, with null, removes it. Without one, no
// view is a text view, no event a key-down, and no capture succeeds.
void SwellAppSetBackend(std::unique_ptr<SwellAppBackend> backend);
SwellAppBackend* SwellAppGetBackend();

// Builds the application's main menu from menu-generator rows (its first entry is the
// application menu, whose items carry command ids) and makes it the window layer's current
// menu; answers it.
HMENU SwellAppCreateMainMenu(const SWELL_MenuGen_Entry* rows, int count);

// The GTK backend (built with the GUI only).
std::unique_ptr<SwellAppBackend> SwellAppMakeGtkBackend();
// Installs the GTK backends of the window layer and of the stub (built with the GUI only).
void SwellAppInstallGtk();

// Runs the application on GTK (built with the GUI only) with the GTK backends of the window
// layer and of the stub installed beforehand (InstallLinuxDesktop): gtk_init, the window
// layer's style, the main menu, then the messages above around gtk_main; the two backends are
// removed when it returns. SIGINT, SIGTERM, SIGHUP and SIGQUIT end the loop like a quit (a
// second SIGQUIT before the program has ended dumps core, as it does elsewhere). Answers the
// process's exit status: 0, or 1 when no display could be opened.
int SWELLApplicationMain(int argc, char** argv, const SWELL_MenuGen_Entry* mainMenu, int mainMenuRows);
