// A host program under test on the display named by $DISPLAY (Xlib only), as the end-to-end
// tests of the plug-in's editor drive it: started with a console that stays open (a host may
// end at its console's end), its windows found by class and looked at, closed as a window
// manager would, and waited for with generous limits.
#pragma once

#include "tests/support/EndToEndTimeouts.h"
#include "tests/support/XWindowTree.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace ondavel_e2e
{
// The class of the editor helper's windows.
constexpr const char* kEditorHelperClass = "ondavel-editor";
// A page that has drawn its controls shows many colours; an empty window shows one or two.
constexpr size_t kDrawnPageColours = 16;

inline XWindowAttributes Attributes(Display* display, Window window)
{
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, window, &attributes);
  return attributes;
}

// The editor helper's window once it is inside a host's window, and that host's top-level
// window; false while the helper has not put its window there.
inline bool FindEmbeddedEditor(Display* display, Window& helper, Window& toplevel)
{
  helper = FindWindowOfClass(display, DefaultRootWindow(display), kEditorHelperClass);
  toplevel = TopLevelOf(display, helper);
  return helper != 0 && toplevel != 0 && toplevel != helper;
}

// The distinct colours the window shows, and its picture as a PPM file at path (when given).
inline size_t DistinctColours(Display* display, Window window, const char* path = nullptr)
{
  const XWindowAttributes attributes = Attributes(display, window);
  XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image)
    return 0;
  std::set<unsigned long> colours;
  std::string ppm = "P6\n" + std::to_string(attributes.width) + " " + std::to_string(attributes.height) + "\n255\n";
  for (int y = 0; y < attributes.height; ++y)
    for (int x = 0; x < attributes.width; ++x)
    {
      const unsigned long pixel = XGetPixel(image, x, y);
      colours.insert(pixel);
      ppm += {static_cast<char>(pixel >> 16), static_cast<char>(pixel >> 8), static_cast<char>(pixel)};
    }
  XDestroyImage(image);
  if (path)
    std::ofstream(path, std::ios::binary) << ppm;
  return colours.size();
}

// Asks the top-level window to close, as a window manager's close button does.
inline void CloseTopLevel(Display* display, Window toplevel)
{
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = toplevel;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, toplevel, False, NoEventMask, &event);
  XFlush(display);
}

// The host's process, its console a pipe nobody writes that stays open until it ends.
class HostProcess
{
public:
  HostProcess() = default;
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;
  ~HostProcess() { Kill(); }

  bool Start(const std::vector<std::string>& arguments)
  {
    int console[2];
    if (pipe(console) != 0)
      return false;
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, console[0], STDIN_FILENO);
    const bool started = posix_spawnp(&mPid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(console[0]);
    mConsole = console[1];
    if (!started)
      mPid = -1;
    return started;
  }

  // True once it has ended within the limit; its status is then in status.
  bool WaitForExit(std::chrono::milliseconds limit, int& status)
  {
    if (mPid <= 0)
      return false;
    const bool ended = WaitFor([&] { return waitpid(mPid, &status, WNOHANG) == mPid; }, limit);
    if (ended)
      Forget();
    return ended;
  }

  void Kill()
  {
    if (mPid > 0)
    {
      kill(mPid, SIGKILL);
      waitpid(mPid, nullptr, 0);
    }
    Forget();
  }

private:
  void Forget()
  {
    mPid = -1;
    if (mConsole >= 0)
      close(mConsole);
    mConsole = -1;
  }

  pid_t mPid = -1;
  int mConsole = -1;
};
} // namespace ondavel_e2e
