#include "FakeUserInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

bool PressControlKeyAt(int x, int y, char key)
{
  Display* display = XOpenDisplay(nullptr);
  if (!display)
    return false;
  int event = 0, error = 0, major = 0, minor = 0;
  const bool available = XTestQueryExtension(display, &event, &error, &major, &minor);
  if (available)
  {
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode code = XKeysymToKeycode(display, static_cast<KeySym>(key));
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeKeyEvent(display, control, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XTestFakeKeyEvent(display, control, False, CurrentTime);
    XSync(display, False);
  }
  XCloseDisplay(display);
  return available;
}
