// What the user did, as the backend reports it: each report becomes the message a dialog
// procedure expects (WM_COMMAND from a button, a drop-down list, a menu or a key; WM_CLOSE;
// WM_SIZE), or updates the window's place in the model.
#include "kit/swell/SwellBackend.h"

namespace
{
HWND MenuOwner(HMENU menu)
{
  for (HWND w : SwellLiveDialogs())
    if (menu && w->mMenu == menu)
      return w;
  return nullptr;
}
} // namespace

void SwellOnButtonClicked(HWND control)
{
  HWND c = SwellFindWindow(control);
  if (!c || !c->mParent)
    return;
  SendMessage(c->mParent, WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(c->mId), BN_CLICKED),
              reinterpret_cast<LPARAM>(c));
}

void SwellOnComboSelected(HWND control, int index)
{
  HWND c = SwellFindWindow(control);
  if (!c || c->mKind != SwellKind::Combo || index < 0 || index >= static_cast<int>(c->mItems.size()))
    return;
  c->mCurSel = index;
  SendMessage(c->mParent, WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(c->mId), CBN_SELCHANGE),
              reinterpret_cast<LPARAM>(c));
}

void SwellOnCloseRequested(HWND hwnd)
{
  HWND w = SwellFindWindow(hwnd);
  if (!w)
    return;
  const uint64_t serial = w->mSerial;
  // A procedure that leaves WM_CLOSE alone gets the Cancel command, as a dialog does.
  if (!SendMessage(w, WM_CLOSE, 0, 0) && SwellWindowAlive(w, serial))
    SendMessage(w, WM_COMMAND, IDCANCEL, 0);
}

void SwellOnClientResized(HWND hwnd, int clientW, int clientH, int sizeType)
{
  HWND w = SwellFindWindow(hwnd);
  if (!w || (w->mClientW == clientW && w->mClientH == clientH && w->mSizeType == sizeType))
    return;
  w->mClientW = clientW;
  w->mClientH = clientH;
  w->mSizeType = sizeType;
  SwellSendSize(w);
}

void SwellOnFrameChanged(HWND hwnd, int x, int y, int frameW, int frameH)
{
  if (HWND w = SwellFindWindow(hwnd))
  {
    w->mX = x;
    w->mY = y;
    w->mPlaced = true;
    w->mFrameW = frameW;
    w->mFrameH = frameH;
  }
}

void SwellOnMenuCommand(HWND hwnd, int id)
{
  HWND w = SwellFindWindow(hwnd);
  if (!w)
    return;
  // A modal window shows the default menu: its commands go to the window that owns that menu.
  HWND target = w->mMenu ? w : MenuOwner(SWELL_GetDefaultModalWindowMenu());
  SendMessage(target ? target : w, WM_COMMAND, static_cast<WPARAM>(id) & 0xFFFF, 0);
}

void SwellOnKey(HWND hwnd, int virtualKey)
{
  HWND w = SwellFindWindow(hwnd);
  if (!w)
    return;
  if (virtualKey == VK_ESCAPE)
  {
    SendMessage(w, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  if (virtualKey != VK_RETURN)
    return;
  for (HWND c : w->mControls)
    if (c->mKind == SwellKind::Button && (c->mFlag & kSwellButtonDefault))
    {
      SwellOnButtonClicked(c);
      return;
    }
}
