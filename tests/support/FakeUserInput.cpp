#include "tests/support/FakeUserInput.h"

#include <thread>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace ondavel_e2e
{
namespace
{
// Long enough for the X server and the program to handle one event before the next.
constexpr auto kEventStep = std::chrono::milliseconds(30);
} // namespace

FakeUserInput::FakeUserInput()
{
  mDisplay = XOpenDisplay(nullptr);
  int event = 0, error = 0, major = 0, minor = 0;
  if (mDisplay && !XTestQueryExtension(mDisplay, &event, &error, &major, &minor))
  {
    XCloseDisplay(mDisplay);
    mDisplay = nullptr;
  }
}

FakeUserInput::~FakeUserInput()
{
  if (mDisplay)
    XCloseDisplay(mDisplay);
}

template <typename F>
void FakeUserInput::Send(F event)
{
  event();
  XFlush(mDisplay);
  std::this_thread::sleep_for(kEventStep);
}

void FakeUserInput::MoveTo(int x, int y)
{
  Send([&] { XTestFakeMotionEvent(mDisplay, -1, x, y, CurrentTime); });
}

void FakeUserInput::Button(bool down)
{
  Send([&] { XTestFakeButtonEvent(mDisplay, Button1, down, CurrentTime); });
}

void FakeUserInput::Click(int x, int y)
{
  MoveTo(x, y);
  Button(true);
  Button(false);
}

void FakeUserInput::Key(unsigned long keysym)
{
  const KeyCode code = XKeysymToKeycode(mDisplay, keysym);
  Send([&] { XTestFakeKeyEvent(mDisplay, code, True, CurrentTime); });
  Send([&] { XTestFakeKeyEvent(mDisplay, code, False, CurrentTime); });
}

void FakeUserInput::Type(const char* text)
{
  // Printable ASCII characters are their own keysyms.
  for (const char* c = text; *c; ++c)
    Key(static_cast<unsigned char>(*c));
}

void FakeUserInput::ControlKey(unsigned long keysym)
{
  const KeyCode control = XKeysymToKeycode(mDisplay, XK_Control_L);
  Send([&] { XTestFakeKeyEvent(mDisplay, control, True, CurrentTime); });
  Key(keysym);
  Send([&] { XTestFakeKeyEvent(mDisplay, control, False, CurrentTime); });
}
} // namespace ondavel_e2e
