// Input as a user gives it, through the X server's test extension on the display named by
// $DISPLAY: pointer moves, button presses and keys. The keyboard goes to the window under the
// pointer, as on a desktop without a window manager. Each event is flushed and given a moment
// to arrive before the next.
#pragma once

// Xlib's own name for its display, declared here so that users need not include Xlib, whose
// macros (None, Status, ...) clash with other headers.
struct _XDisplay;

namespace ondavel_e2e
{
class FakeUserInput
{
public:
  FakeUserInput();
  ~FakeUserInput();
  FakeUserInput(const FakeUserInput&) = delete;
  FakeUserInput& operator=(const FakeUserInput&) = delete;

  // False when the display or its test extension cannot be reached.
  explicit operator bool() const { return mDisplay != nullptr; }

  void MoveTo(int x, int y);
  void Button(bool down); // the first (left) button
  void Click(int x, int y);
  // A key named by its X keysym (XK_Escape, XK_comma, ... from <X11/keysym.h>), pressed and
  // released, alone or with Control held.
  void Key(unsigned long keysym);
  void ControlKey(unsigned long keysym);
  // Types text made of what a US keyboard types without Shift: lowercase letters, digits and
  // "/.-" among others.
  void Type(const char* text);

private:
  template <typename F>
  void Send(F event);

  _XDisplay* mDisplay = nullptr;
};
} // namespace ondavel_e2e
