// Geometry of the layer's windows: the client and outer rectangles, moves and resizes held
// within the limits the window's procedure gives (WM_GETMINMAXINFO), showing and hiding, the
// screen's size, and the menu bar a window carries above its client area.
#include <algorithm>

#include "kit/swell/SwellBackend.h"

namespace
{
constexpr int kNoScreenSize = 1024;
constexpr int kNoSizeLimit = 1 << 24;

int OuterWidth(HWND w) { return w->mClientW + w->mFrameW; }
int OuterHeight(HWND w) { return w->mClientH + w->mMenuBarH + w->mFrameH; }
} // namespace

bool SwellQueryLimits(HWND w)
{
  const uint64_t serial = w->mSerial;
  MINMAXINFO mmi{};
  int screenW = kNoScreenSize, screenH = kNoScreenSize;
  SwellGetBackend()->ScreenSize(&screenW, &screenH);
  mmi.ptMaxSize = {screenW, screenH};
  mmi.ptMaxTrackSize = {kNoSizeLimit, kNoSizeLimit};
  SendMessage(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  if (!SwellWindowAlive(w, serial))
    return false;
  w->mLimits = mmi;
  SwellGetBackend()->ApplySizeLimits(w);
  return true;
}

void SwellSendSize(HWND w)
{
  SendMessage(w, WM_SIZE, static_cast<WPARAM>(w->mSizeType),
              MAKELPARAM(static_cast<unsigned>(w->mClientW), static_cast<unsigned>(w->mClientH)));
}

BOOL GetClientRect(HWND hwnd, RECT* r)
{
  HWND w = SwellFindWindow(hwnd);
  if (!w || !r)
    return FALSE;
  if (w->mKind == SwellKind::Dialog)
    *r = {0, 0, w->mClientW, w->mClientH};
  else
    *r = {0, 0, w->mRect.right - w->mRect.left, w->mRect.bottom - w->mRect.top};
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* r)
{
  HWND w = SwellFindWindow(hwnd);
  if (!w || !r || w->mKind != SwellKind::Dialog)
    return FALSE;
  *r = {w->mX, w->mY, w->mX + OuterWidth(w), w->mY + OuterHeight(w)};
  return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags)
{
  HWND w = SwellFindWindow(hwnd);
  if (!w || w->mKind != SwellKind::Dialog || !SwellGetBackend())
    return FALSE;
  const uint64_t serial = w->mSerial;
  if (!(flags & SWP_NOMOVE))
  {
    w->mX = x;
    w->mY = y;
    w->mPlaced = true;
  }
  bool resized = false;
  if (!(flags & SWP_NOSIZE))
  {
    if (!SwellQueryLimits(w))
      return FALSE;
    const POINT& lo = w->mLimits.ptMinTrackSize;
    const POINT& hi = w->mLimits.ptMaxTrackSize;
    const int clientW = std::clamp(cx - w->mFrameW, lo.x, std::max(lo.x, hi.x));
    const int clientH = std::clamp(cy - w->mFrameH - w->mMenuBarH, lo.y, std::max(lo.y, hi.y));
    resized = clientW != w->mClientW || clientH != w->mClientH;
    w->mClientW = clientW;
    w->mClientH = clientH;
  }
  SwellGetBackend()->ApplyGeometry(w);
  if (resized)
    SwellSendSize(w);
  return SwellWindowAlive(w, serial) ? TRUE : FALSE;
}

BOOL ShowWindow(HWND hwnd, int cmd)
{
  HWND w = SwellFindWindow(hwnd);
  SwellBackend* backend = SwellGetBackend();
  if (!w || w->mKind != SwellKind::Dialog || !backend)
    return FALSE;
  const bool wasVisible = w->mVisible;
  w->mVisible = cmd != SW_HIDE;
  backend->Show(w, w->mVisible);
  return wasVisible ? TRUE : FALSE;
}

int GetSystemMetrics(int index)
{
  int width = kNoScreenSize, height = kNoScreenSize;
  SwellBackend* backend = SwellGetBackend();
  if (!backend || !backend->ScreenSize(&width, &height))
    width = height = kNoScreenSize;
  switch (index)
  {
    case SM_CXSCREEN: return width;
    case SM_CYSCREEN: return height;
    default: return 0;
  }
}

BOOL SetMenu(HWND hwnd, HMENU menu)
{
  HWND w = SwellFindWindow(hwnd);
  SwellBackend* backend = SwellGetBackend();
  if (!w || w->mKind != SwellKind::Dialog || !backend)
    return FALSE;
  if (w->mMenu == menu)
    return TRUE;
  if (w->mMenu)
  {
    if (SWELL_GetDefaultModalWindowMenu() == w->mMenu)
      SWELL_SetDefaultModalWindowMenu(nullptr);
    DestroyMenu(w->mMenu);
  }
  w->mMenu = IsMenu(menu) ? menu : nullptr;
  // The bar is added above the client area, which keeps its size and its limits: the window grows.
  w->mMenuBarH = backend->SetMenuBar(w, w->mMenu);
  backend->ApplySizeLimits(w);
  backend->ApplyGeometry(w);
  return TRUE;
}

HMENU GetMenu(HWND hwnd)
{
  HWND w = SwellFindWindow(hwnd);
  return w ? w->mMenu : nullptr;
}
