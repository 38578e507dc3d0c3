// The plug-in's editor in a real LV2 host on a virtual display (run under with-own-display.sh
// and with-own-jack.sh): the host's window shows the page, drawn by the editor helper inside
// it; resizing the host's window resizes the page; the host lets its window shrink to a size
// that leaves the editor its smallest, 442 x 249, and the page follows; closing the window
// ends the host with status 0 and leaves no helper behind. A picture of the host's window is written to the
// given path. Usage: HOST_PROGRAM PLUGIN_URI PICTURE_PATH. Exits 0 on success.
#include "tests/support/HostUnderTest.h"

#include <chrono>
#include <cstdio>

#include <string>
#include <thread>

namespace
{

using namespace std::chrono_literals;
using ondavel_e2e::Attributes;
using ondavel_e2e::DistinctColours;
using ondavel_e2e::WaitFor;

// The editor's smallest size, which the host must let its window shrink to.
constexpr int kEditorMinWidth = 442;
constexpr int kEditorMinHeight = 249;

Display* gDisplay = nullptr;
ondavel_e2e::HostProcess gHost;

int Fail(const std::string& why)
{
  std::fprintf(stderr, "host editor test failed: %s\n", why.c_str());
  gHost.Kill();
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

  if (!gHost.Start({argv[1], argv[2]}))
    return Fail(std::string("cannot start ") + argv[1]);

  // The helper's window appears on the screen first, then goes into the host's window.
  Window helper = 0;
  Window toplevel = 0;
  if (!WaitFor([&] { return ondavel_e2e::FindEmbeddedEditor(gDisplay, helper, toplevel); }, 60s))
    return Fail("no editor helper window appeared inside the host's window");
  if (!WaitFor([&] { return DistinctColours(gDisplay, helper) >= ondavel_e2e::kDrawnPageColours; }, 60s))
    return Fail("the page inside the host's window stays blank");
  // Give the page a moment to settle, then keep the picture of the whole host window.
  std::this_thread::sleep_for(1s);
  const size_t colours = DistinctColours(gDisplay, toplevel, argv[3]);
  std::printf("host window 0x%lx: %zu colours (picture: %s)\n", toplevel, colours, argv[3]);

  const XWindowAttributes before = Attributes(gDisplay, helper);
  const XWindowAttributes outer = Attributes(gDisplay, toplevel);
  XResizeWindow(gDisplay, toplevel, outer.width + 160, outer.height + 90);
  XFlush(gDisplay);
  if (!WaitFor([&] { return Attributes(gDisplay, helper).width == before.width + 160; }, 20s))
    return Fail("the page did not follow the host window's new width: " +
                std::to_string(Attributes(gDisplay, helper).width) + " after " + std::to_string(before.width));

  // Shrunk as far as the host allows (as a user drags its corner under a window manager).
  XSizeHints hints{};
  long supplied = 0;
  if (!XGetWMNormalHints(gDisplay, toplevel, &hints, &supplied) || !(hints.flags & PMinSize))
    return Fail("the host's window has no smallest size");
  XResizeWindow(gDisplay, toplevel, hints.min_width, hints.min_height);
  XFlush(gDisplay);
  const auto smallest = [&] {
    const XWindowAttributes page = Attributes(gDisplay, helper);
    return page.width == kEditorMinWidth && page.height == kEditorMinHeight;
  };
  if (!WaitFor(smallest, 20s))
    return Fail("the host's smallest window (" + std::to_string(hints.min_width) + " x " +
                std::to_string(hints.min_height) + ") leaves the page " +
                std::to_string(Attributes(gDisplay, helper).width) + " x " +
                std::to_string(Attributes(gDisplay, helper).height));
  std::printf("the host's window shrank to %d x %d, the page to %d x %d\n", hints.min_width, hints.min_height,
              kEditorMinWidth, kEditorMinHeight);

  ondavel_e2e::CloseTopLevel(gDisplay, toplevel);
  int status = -1;
  if (!gHost.WaitForExit(30s, status))
    return Fail("the host did not end after its window was closed");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return Fail("the host ended with status " + std::to_string(status));
  const auto helperGone = [] {
    return ondavel_e2e::FindWindowOfClass(gDisplay, DefaultRootWindow(gDisplay), ondavel_e2e::kEditorHelperClass) == 0;
  };
  if (!WaitFor(helperGone, 10s))
    return Fail("an editor helper window outlived its host");
  std::printf("resized and closed\n");
  return 0;
}
