// The X window tree as the end-to-end tests read it (Xlib only): a window's children and
// parent, and a mapped top-level window of a test's own, such as a host's window.
#pragma once

#include <X11/Xlib.h>

#include <vector>

namespace ondavel_e2e
{
inline std::vector<Window> ChildWindows(Display* display, Window window)
{
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<Window> result;
  if (XQueryTree(display, window, &root, &parent, &children, &count) && children)
    result.assign(children, children + count);
  if (children)
    XFree(children);
  return result;
}

// 0 for the root or a window that is gone.
inline Window ParentWindow(Display* display, Window window)
{
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count))
    parent = 0;
  if (children)
    XFree(children);
  return parent;
}

// The only child of window, or 0 when it has none or several.
inline Window OnlyChildWindow(Display* display, Window window)
{
  const std::vector<Window> children = ChildWindows(display, window);
  return children.size() == 1 ? children[0] : 0;
}

inline Window MapTopLevelWindow(Display* display, int width, int height, unsigned long background = 0)
{
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, background);
  XMapWindow(display, window);
  XSync(display, False);
  return window;
}
} // namespace ondavel_e2e
