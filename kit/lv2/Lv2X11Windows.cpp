#include "kit/lv2/Lv2X11Windows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace lv2
{
namespace
{

constexpr unsigned long kBackground = 0x202020;
constexpr unsigned long kNoticeColour = 0xd0d0d0;
constexpr int kNoticeMargin = 16;

// Keeps the X errors of the calls in its scope away from the host's handler; Failed() says
// whether any happened. The handler is process-wide, so it is swapped only for the scope.
class ErrorTrap
{
public:
  explicit ErrorTrap(Display* display)
    : mDisplay(display)
  {
    XSync(mDisplay, False);
    sErrors = 0;
    mPrevious = XSetErrorHandler(Count);
  }
  ~ErrorTrap()
  {
    XSync(mDisplay, False);
    XSetErrorHandler(mPrevious);
  }
  bool Failed()
  {
    XSync(mDisplay, False);
    return sErrors != 0;
  }

private:
  static int Count(Display*, XErrorEvent*)
  {
    ++sErrors;
    return 0;
  }

  static inline int sErrors = 0;
  Display* mDisplay;
  XErrorHandler mPrevious;
};

void SetSizeHints(Display* display, Window window, const SizeLimits& limits)
{
  XSizeHints hints{};
  if (limits.minWidth > 0 && limits.minHeight > 0)
  {
    hints.flags |= PMinSize;
    hints.min_width = limits.minWidth;
    hints.min_height = limits.minHeight;
  }
  if (limits.maxWidth > 0 && limits.maxHeight > 0)
  {
    hints.flags |= PMaxSize;
    hints.max_width = limits.maxWidth;
    hints.max_height = limits.maxHeight;
  }
  if (hints.flags != 0)
    XSetWMNormalHints(display, window, &hints);
}

} // namespace

std::unique_ptr<X11Windows> X11Windows::Create(XID parent, int width, int height, const SizeLimits& limits)
{
  Display* display = XOpenDisplay(nullptr);
  if (!display)
    return nullptr;
  Window container = 0;
  {
    ErrorTrap trap(display);
    container = XCreateSimpleWindow(display, parent, 0, 0, std::max(width, 1), std::max(height, 1), 0, 0, kBackground);
    XSelectInput(display, container, StructureNotifyMask | ExposureMask);
    SetSizeHints(display, container, limits);
    XMapWindow(display, container);
    if (trap.Failed())
      container = 0;
  }
  if (container == 0)
  {
    XCloseDisplay(display);
    return nullptr;
  }
  XFlush(display);
  std::unique_ptr<X11Windows> windows(new X11Windows(display, container));
  windows->mReportedWidth = std::max(width, 1);
  windows->mReportedHeight = std::max(height, 1);
  return windows;
}

X11Windows::X11Windows(Display* display, XID container)
  : mDisplay(display)
  , mContainer(container)
{
}

X11Windows::~X11Windows()
{
  {
    ErrorTrap trap(mDisplay);
    XDestroyWindow(mDisplay, mContainer);
  }
  XCloseDisplay(mDisplay);
}

int X11Windows::Fd() const { return ConnectionNumber(mDisplay); }

void X11Windows::ResizeContainer(int width, int height)
{
  ErrorTrap trap(mDisplay);
  XResizeWindow(mDisplay, mContainer, std::max(width, 1), std::max(height, 1));
}

X11Windows::XID X11Windows::MakeChild(int x, int y, int width, int height)
{
  ErrorTrap trap(mDisplay);
  const Window child =
    XCreateSimpleWindow(mDisplay, mContainer, x, y, std::max(width, 1), std::max(height, 1), 0, 0, kBackground);
  XSelectInput(mDisplay, child, ExposureMask);
  XMapWindow(mDisplay, child);
  if (trap.Failed())
    return 0;
  mChildren.push_back(child);
  return child;
}

void X11Windows::MoveResize(XID window, int x, int y, int width, int height)
{
  ErrorTrap trap(mDisplay);
  XMoveResizeWindow(mDisplay, window, x, y, std::max(width, 1), std::max(height, 1));
}

void X11Windows::Destroy(XID window)
{
  std::erase(mChildren, window);
  ErrorTrap trap(mDisplay);
  XDestroyWindow(mDisplay, window);
}

void X11Windows::SetNotice(std::string text)
{
  mNotice = std::move(text);
  ErrorTrap trap(mDisplay);
  // Clearing with exposures redraws the windows through their own events.
  XClearArea(mDisplay, mContainer, 0, 0, 0, 0, True);
  for (const XID child : mChildren)
    XClearArea(mDisplay, child, 0, 0, 0, 0, True);
}

void X11Windows::DrawNotice(XID window)
{
  if (mNotice.empty())
    return;
  ErrorTrap trap(mDisplay);
  GC gc = XCreateGC(mDisplay, window, 0, nullptr);
  XSetForeground(mDisplay, gc, kNoticeColour);
  XDrawString(mDisplay, window, gc, kNoticeMargin, 2 * kNoticeMargin, mNotice.data(), static_cast<int>(mNotice.size()));
  XFreeGC(mDisplay, gc);
}

void X11Windows::Pump(const std::function<void(int width, int height)>& onContainerSize)
{
  while (XPending(mDisplay) > 0)
  {
    XEvent event;
    XNextEvent(mDisplay, &event);
    if (event.type == Expose && event.xexpose.count == 0)
      DrawNotice(event.xexpose.window);
    else if (event.type == ConfigureNotify && event.xconfigure.window == mContainer &&
             (event.xconfigure.width != mReportedWidth || event.xconfigure.height != mReportedHeight))
    {
      mReportedWidth = event.xconfigure.width;
      mReportedHeight = event.xconfigure.height;
      if (onContainerSize)
        onContainerSize(mReportedWidth, mReportedHeight);
    }
  }
}

} // namespace lv2
