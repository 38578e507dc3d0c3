// The editor's X windows in a host's window, on a real display (with-own-display.sh): the
// container reports each new size once, a notice shows in it, and tearing down after the
// host destroyed its parent reaches neither the host's error handler nor a crash.
#include "kit/lv2/Lv2X11Windows.h"

#include <gtest/gtest.h>

// After the test framework: Xlib's macros would break its names.
#include "tests/support/XWindowTree.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <poll.h>
#include <utility>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

int gHostErrors = 0;
int CountHostError(Display*, XErrorEvent*)
{
  ++gHostErrors;
  return 0;
}

// The host's side: its own connection, a parent window and an error handler of its own.
struct Host
{
  Host()
    : display(XOpenDisplay(nullptr))
  {
    parent = ondavel_e2e::MapTopLevelWindow(display, 900, 700, 0xffffff);
    gHostErrors = 0;
    XSetErrorHandler(CountHostError);
  }
  ~Host()
  {
    XSetErrorHandler(nullptr);
    XCloseDisplay(display);
  }

  Display* display;
  Window parent;
};

// Pumps until done() or two seconds passed.
template <class Done>
bool PumpUntil(lv2::X11Windows& windows, std::vector<std::pair<int, int>>& sizes, Done done)
{
  const Clock::time_point end = Clock::now() + std::chrono::seconds(2);
  while (!done() && Clock::now() < end)
  {
    pollfd watch{windows.Fd(), POLLIN, 0};
    poll(&watch, 1, 20);
    windows.Pump([&](int width, int height) { sizes.emplace_back(width, height); });
  }
  return done();
}

TEST(X11Windows, TheContainerReportsEachNewSizeOnce)
{
  Host host;
  std::unique_ptr<lv2::X11Windows> windows = lv2::X11Windows::Create(host.parent, 640, 360);
  ASSERT_TRUE(windows);
  std::vector<std::pair<int, int>> sizes;
  // The host resizes the container as an embedding toolkit does, twice to the same size, then
  // moves it: one report for the size, none for the repeat or the move.
  XResizeWindow(host.display, windows->Container(), 800, 500);
  XResizeWindow(host.display, windows->Container(), 800, 500);
  XMoveWindow(host.display, windows->Container(), 10, 10);
  XSync(host.display, False);
  windows->ResizeContainer(700, 400);
  EXPECT_TRUE(PumpUntil(*windows, sizes, [&] { return sizes.size() >= 2; }));
  PumpUntil(*windows, sizes, [] { return false; });
  EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{800, 500}, {700, 400}}));
  EXPECT_EQ(gHostErrors, 0);
}

// Pixels of the window that differ from its background colour.
int Drawn(Display* display, Window window, int width, int height, unsigned long background)
{
  XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
  if (!image)
    return 0;
  int drawn = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      drawn += XGetPixel(image, x, y) != background;
  XDestroyImage(image);
  return drawn;
}

TEST(X11Windows, ANoticeShowsInTheContainerAndItsChildren)
{
  Host host;
  std::unique_ptr<lv2::X11Windows> windows = lv2::X11Windows::Create(host.parent, 400, 200);
  ASSERT_TRUE(windows);
  const unsigned long child = windows->MakeChild(0, 0, 400, 200);
  ASSERT_NE(child, 0u);
  std::vector<std::pair<int, int>> sizes;
  PumpUntil(*windows, sizes, [] { return false; });
  XImage* corner = XGetImage(host.display, child, 0, 0, 1, 1, AllPlanes, ZPixmap);
  ASSERT_NE(corner, nullptr);
  const unsigned long background = XGetPixel(corner, 0, 0);
  XDestroyImage(corner);
  EXPECT_EQ(Drawn(host.display, child, 400, 200, background), 0);
  windows->SetNotice("The editor has stopped. Close it and open it again.");
  EXPECT_TRUE(PumpUntil(*windows, sizes, [&] { return Drawn(host.display, child, 400, 200, background) > 50; }));
  windows->SetNotice("");
  EXPECT_TRUE(PumpUntil(*windows, sizes, [&] { return Drawn(host.display, child, 400, 200, background) == 0; }));
}

TEST(X11Windows, TearingDownAfterTheHostDestroyedItsParentIsQuiet)
{
  Host host;
  std::unique_ptr<lv2::X11Windows> windows = lv2::X11Windows::Create(host.parent, 400, 200);
  ASSERT_TRUE(windows);
  const unsigned long child = windows->MakeChild(0, 0, 400, 200);
  XDestroyWindow(host.display, host.parent);
  XSync(host.display, False);
  windows->MoveResize(child, 0, 0, 300, 100);
  windows->SetNotice("gone");
  windows->Destroy(child);
  windows.reset();
  XSync(host.display, False);
  EXPECT_EQ(gHostErrors, 0);
  // A parent that does not exist gives no container, and no error either.
  EXPECT_FALSE(lv2::X11Windows::Create(host.parent, 400, 200));
  EXPECT_EQ(gHostErrors, 0);
}

} // namespace
