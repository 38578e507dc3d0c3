// The plug-in's editor in a real LV2 host on a virtual display (run under with-own-display.sh
// and with-own-jack.sh): the host's window shows the page, drawn by the editor helper inside
// it; resizing the host's window resizes the page; the host lets its window shrink to a size
// that leaves the editor its smallest, 442 x 249, and the page follows; closing the window
// ends the host with status 0 and leaves no helper behind. A picture of the host's window is written to the
// given path. Usage: HOST_PROGRAM PLUGIN_URI PICTURE_PATH. Exits 0 on success.
#include "tests/support/EndToEndTimeouts.h"
#include "tests/support/XWindowTree.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{

using namespace std::chrono_literals;
using ondavel_e2e::WaitFor;

constexpr const char* kHelperClass = "ondavel-editor";
constexpr int kEditorMinWidth = 442;
constexpr int kEditorMinHeight = 249;
// A page that has drawn its controls shows many colours; an empty window shows one or two.
constexpr size_t kDrawnColours = 16;

Display* gDisplay = nullptr;
pid_t gHost = -1;

// The editor helper's window anywhere under window, or 0.
Window FindHelper(Window window) { return ondavel_e2e::FindWindowOfClass(gDisplay, window, kHelperClass); }

XWindowAttributes Attributes(Window window)
{
  XWindowAttributes attributes{};
  XGetWindowAttributes(gDisplay, window, &attributes);
  return attributes;
}

// The distinct colours of window, and its picture as a PPM file at path (when given).
size_t Colours(Window window, const char* path = nullptr)
{
  const XWindowAttributes attributes = Attributes(window);
  XImage* image = XGetImage(gDisplay, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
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

void Close(Window toplevel)
{
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = toplevel;
  event.xclient.message_type = XInternAtom(gDisplay, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(gDisplay, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(gDisplay, toplevel, False, NoEventMask, &event);
  XFlush(gDisplay);
}

int Fail(const std::string& why)
{
  std::fprintf(stderr, "host editor test failed: %s\n", why.c_str());
  if (gHost > 0)
  {
    kill(gHost, SIGKILL);
    waitpid(gHost, nullptr, 0);
  }
  return 1;
}

} // namespace

int main(int argc, char** argv)
{
  if (argc != 4)
    return Fail("usage: HOST_PROGRAM PLUGIN_URI PICTURE_PATH");
  gDisplay = XOpenDisplay(nullptr);
  if (!gDisplay)
    return Fail("no display");
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; }); // windows come and go under us

  // The host's console stays open (a host may end at its end), on a pipe nobody writes.
  int console[2];
  if (pipe(console) != 0)
    return Fail("no pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, console[0], STDIN_FILENO);
  char* hostArgv[] = {argv[1], argv[2], nullptr};
  if (posix_spawnp(&gHost, argv[1], &actions, nullptr, hostArgv, environ) != 0)
    return Fail(std::string("cannot start ") + argv[1]);
  posix_spawn_file_actions_destroy(&actions);
  close(console[0]);

  // The helper's window appears on the screen first, then goes into the host's window.
  Window helper = 0;
  Window toplevel = 0;
  const auto embedded = [&] {
    helper = FindHelper(DefaultRootWindow(gDisplay));
    toplevel = helper ? ondavel_e2e::TopLevelOf(gDisplay, helper) : 0;
    return helper != 0 && toplevel != 0 && toplevel != helper;
  };
  if (!WaitFor(embedded, 60s))
    return Fail("no editor helper window appeared inside the host's window");
  if (!WaitFor([&] { return Colours(helper) >= kDrawnColours; }, 60s))
    return Fail("the page inside the host's window stays blank");
  // Give the page a moment to settle, then keep the picture of the whole host window.
  std::this_thread::sleep_for(1s);
  const size_t colours = Colours(toplevel, argv[3]);
  std::printf("host window 0x%lx: %zu colours (picture: %s)\n", toplevel, colours, argv[3]);

  const XWindowAttributes before = Attributes(helper);
  const XWindowAttributes outer = Attributes(toplevel);
  XResizeWindow(gDisplay, toplevel, outer.width + 160, outer.height + 90);
  XFlush(gDisplay);
  if (!WaitFor([&] { return Attributes(helper).width == before.width + 160; }, 20s))
    return Fail("the page did not follow the host window's new width: " + std::to_string(Attributes(helper).width) +
                " after " + std::to_string(before.width));

  // Shrunk as far as the host allows (as a user drags its corner under a window manager).
  XSizeHints hints{};
  long supplied = 0;
  if (!XGetWMNormalHints(gDisplay, toplevel, &hints, &supplied) || !(hints.flags & PMinSize))
    return Fail("the host's window has no smallest size");
  XResizeWindow(gDisplay, toplevel, hints.min_width, hints.min_height);
  XFlush(gDisplay);
  const auto smallest = [&] {
    const XWindowAttributes page = Attributes(helper);
    return page.width == kEditorMinWidth && page.height == kEditorMinHeight;
  };
  if (!WaitFor(smallest, 20s))
    return Fail("the host's smallest window (" + std::to_string(hints.min_width) + " x " +
                std::to_string(hints.min_height) + ") leaves the page " + std::to_string(Attributes(helper).width) +
                " x " + std::to_string(Attributes(helper).height));
  std::printf("the host's window shrank to %d x %d, the page to %d x %d\n", hints.min_width, hints.min_height,
              kEditorMinWidth, kEditorMinHeight);

  Close(toplevel);
  int status = -1;
  if (!WaitFor([&] { return waitpid(gHost, &status, WNOHANG) == gHost; }, 30s))
    return Fail("the host did not end after its window was closed");
  gHost = -1;
  close(console[1]);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return Fail("the host ended with status " + std::to_string(status));
  if (!WaitFor([] { return FindHelper(DefaultRootWindow(gDisplay)) == 0; }, 10s))
    return Fail("an editor helper window outlived its host");
  std::printf("resized and closed\n");
  return 0;
}
