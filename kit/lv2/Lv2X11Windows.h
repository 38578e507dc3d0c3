// The X windows of the plug-in's editor in the host's window, with Xlib only (the host's
// process must load no toolkit): a container inside the host's parent window, a child window
// per editor view that the editor helper puts its page into, and a short notice drawn in them
// when the helper has gone. The container carries the editor's smallest and largest sizes as
// its size hints (WM_NORMAL_HINTS), which embedding toolkits read as its limits. They use a display connection of their own, so the host's
// connection and its event queue are never touched; errors of calls on windows the host may
// already have destroyed (its parent first, at teardown) are trapped instead of reaching the
// host's error handler. Main thread (the host's UI thread) only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace lv2
{

// The sizes an editor can take; 0 leaves a limit out.
struct SizeLimits
{
  int minWidth = 0;
  int minHeight = 0;
  int maxWidth = 0;
  int maxHeight = 0;
};

class X11Windows
{
public:
  using XID = unsigned long;

  // A container of width × height inside the X window parent; null when the display cannot
  // be opened or the parent does not exist.
  static std::unique_ptr<X11Windows> Create(XID parent, int width, int height, const SizeLimits& limits = {});
  // Destroys the windows (errors trapped) and closes the connection.
  ~X11Windows();
  X11Windows(const X11Windows&) = delete;
  X11Windows& operator=(const X11Windows&) = delete;

  XID Container() const { return mContainer; }
  // The connection's socket, to watch for events.
  int Fd() const;

  void ResizeContainer(int width, int height);
  // A window inside the container; 0 when it cannot be made.
  XID MakeChild(int x, int y, int width, int height);
  void MoveResize(XID window, int x, int y, int width, int height);
  void Destroy(XID window);
  // The windows MakeChild made that are not destroyed.
  const std::vector<XID>& Children() const { return mChildren; }

  // Drawn in every window of these until cleared with an empty text.
  void SetNotice(std::string text);
  const std::string& Notice() const { return mNotice; }

  // Handles the events that arrived, without blocking: onContainerSize gets each size the
  // container takes that differs from the last one reported (the size it was made with
  // counts as reported).
  void Pump(const std::function<void(int width, int height)>& onContainerSize);

private:
  X11Windows(Display* display, XID container);
  void DrawNotice(XID window);

  Display* mDisplay;
  XID mContainer;
  std::vector<XID> mChildren;
  int mReportedWidth = -1;
  int mReportedHeight = -1;
  std::string mNotice;
};

} // namespace lv2
