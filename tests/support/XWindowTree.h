// The X window tree as the end-to-end tests and benchmarks read it (Xlib only): a window's
// children and parent, a window of a given class under another, and a mapped top-level
// window of a test's own, such as a host's window.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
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

// The first window at or under window whose class hint names resName, or 0; with viewable,
// the first that is mapped with all its ancestors (a toolkit's hidden leader window is not).
inline Window FindWindowOfClass(Display* display, Window window, const char* resName, bool viewable = false)
{
  XWindowAttributes attributes{};
  XClassHint hint{};
  if ((!viewable || (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)) &&
      XGetClassHint(display, window, &hint))
  {
    const bool found = hint.res_name && std::strcmp(hint.res_name, resName) == 0;
    XFree(hint.res_name);
    XFree(hint.res_class);
    if (found)
      return window;
  }
  for (const Window child : ChildWindows(display, window))
    if (const Window found = FindWindowOfClass(display, child, resName, viewable))
      return found;
  return 0;
}

// The ancestor of window that is a child of the root (window itself when it is one), or 0.
inline Window TopLevelOf(Display* display, Window window)
{
  const Window root = DefaultRootWindow(display);
  for (Window up = window; up != 0; up = ParentWindow(display, up))
    if (ParentWindow(display, up) == root)
      return up;
  return 0;
}

inline Window MapTopLevelWindow(Display* display, int width, int height, unsigned long background = 0)
{
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, background);
  XMapWindow(display, window);
  XSync(display, False);
  return window;
}
} // namespace ondavel_e2e
