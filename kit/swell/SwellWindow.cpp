// Windows of the layer: the registry of live handles, dialogs made from resources, message
// delivery, geometry, timers, message boxes, and the reports of the backend.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "kit/swell/SwellBackend.h"

// Constant-initialised, so resources can register during any static initialisation.
SWELL_DialogResourceIndex* SWELL_curmodule_dialogresource_head = nullptr;

namespace
{
std::unique_ptr<SwellBackend> gBackend;
std::unordered_map<HWND, std::unique_ptr<HWND__>> gWindows;
uint64_t gNextSerial = 1;
// Results of modal dialogs by serial: the window may be gone when SWELL_DialogBox reads it.
std::unordered_map<uint64_t, INT_PTR> gModalResults;
bool gEndingModalLoops = false;

constexpr int kNoScreenSize = 1024;
constexpr int kNoSizeLimit = 1 << 24;
constexpr uintptr_t kMaxIntegerResourceId = 0xFFFF;
constexpr INT_PTR kDialogBoxFailed = -1;

bool IsIntegerResource(const char* resid) { return reinterpret_cast<uintptr_t>(resid) <= kMaxIntegerResourceId; }

SWELL_DialogResourceIndex* FindDialogResource(SWELL_DialogResourceIndex* head, const char* resid)
{
  for (auto* r = head; r; r = r->_next)
  {
    if (r->resid == resid)
      return r;
    if (!IsIntegerResource(r->resid) && !IsIntegerResource(resid) && !strcmp(r->resid, resid))
      return r;
  }
  return nullptr;
}

int OuterWidth(HWND w) { return w->mClientW + w->mFrameW; }
int OuterHeight(HWND w) { return w->mClientH + w->mMenuBarH + w->mFrameH; }

// Asks the procedure for the window's size limits and hands them to the backend. False when
// the procedure destroyed the window meanwhile.
bool QueryLimits(HWND w)
{
  const uint64_t serial = w->mSerial;
  MINMAXINFO mmi{};
  int screenW = kNoScreenSize, screenH = kNoScreenSize;
  gBackend->ScreenSize(&screenW, &screenH);
  mmi.ptMaxSize = {screenW, screenH};
  mmi.ptMaxTrackSize = {kNoSizeLimit, kNoSizeLimit};
  SendMessage(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  if (!SwellWindowAlive(w, serial))
    return false;
  w->mLimits = mmi;
  gBackend->ApplySizeLimits(w);
  return true;
}

void SendSize(HWND w)
{
  SendMessage(w, WM_SIZE, static_cast<WPARAM>(w->mSizeType),
              MAKELPARAM(static_cast<unsigned>(w->mClientW), static_cast<unsigned>(w->mClientH)));
}

HWND CreateFromResource(SWELL_DialogResourceIndex* head, const char* resid, HWND parent, DLGPROC proc, LPARAM param,
                        bool modal)
{
  SWELL_DialogResourceIndex* res = FindDialogResource(head, resid);
  if (!res || !gBackend)
    return nullptr;
  HWND w = SwellNewWindow(SwellKind::Dialog);
  w->mParent = SwellFindWindow(parent);
  w->mProc = proc;
  w->mText = res->title ? res->title : "";
  w->mWindowFlags = res->windowTypeFlags;
  w->mClientW = res->width;
  w->mClientH = res->height;
  w->mModal = modal;
  gBackend->CreateWindow(w);
  if (res->createFunc)
    res->createFunc(w, res->windowTypeFlags);
  const uint64_t serial = w->mSerial;
  if (!QueryLimits(w))
    return nullptr;
  SendMessage(w, WM_INITDIALOG, 0, param);
  return SwellWindowAlive(w, serial) ? w : nullptr;
}

HWND MenuOwner(HMENU menu)
{
  for (auto& [handle, window] : gWindows)
    if (menu && window->mMenu == menu)
      return handle;
  return nullptr;
}
} // namespace

void SwellSetBackend(std::unique_ptr<SwellBackend> backend)
{
  // Windows belong to the backend that shows them: they go before it does.
  std::vector<HWND> dialogs;
  for (auto& [handle, window] : gWindows)
    if (window->mKind == SwellKind::Dialog)
      dialogs.push_back(handle);
  for (HWND w : dialogs)
    DestroyWindow(w);
  gBackend = std::move(backend);
  gEndingModalLoops = false;
}

SwellBackend* SwellGetBackend() { return gBackend.get(); }

HWND SwellNewWindow(SwellKind kind)
{
  auto window = std::make_unique<HWND__>();
  window->mSerial = gNextSerial++;
  window->mKind = kind;
  HWND handle = window.get();
  gWindows.emplace(handle, std::move(window));
  return handle;
}

HWND SwellFindWindow(HWND hwnd) { return hwnd && gWindows.count(hwnd) ? hwnd : nullptr; }

bool SwellWindowAlive(HWND hwnd, uint64_t serial) { return SwellFindWindow(hwnd) && hwnd->mSerial == serial; }

BOOL IsWindow(HWND hwnd) { return SwellFindWindow(hwnd) ? TRUE : FALSE; }

HWND SWELL_CreateDialog(SWELL_DialogResourceIndex* reshead, const char* resid, HWND parent, DLGPROC dlgproc,
                        LPARAM param)
{
  return CreateFromResource(reshead, resid, parent, dlgproc, param, false);
}

INT_PTR SWELL_DialogBox(SWELL_DialogResourceIndex* reshead, const char* resid, HWND parent, DLGPROC dlgproc,
                        LPARAM param)
{
  if (gEndingModalLoops)
    return IDCANCEL;
  HWND w = CreateFromResource(reshead, resid, parent, dlgproc, param, true);
  if (!w)
    return kDialogBoxFailed;
  const uint64_t serial = w->mSerial;
  if (HMENU menu = SWELL_GetDefaultModalWindowMenu(); menu && !w->mMenu)
  {
    w->mMenuBarH = gBackend->SetMenuBar(w, menu);
    gBackend->ApplySizeLimits(w);
    gBackend->ApplyGeometry(w);
  }
  if (!w->mModalEnded)
  {
    ShowWindow(w, SW_SHOW);
    if (SwellWindowAlive(w, serial) && !w->mModalEnded)
      gBackend->RunModal(w);
  }
  if (SwellWindowAlive(w, serial))
    DestroyWindow(w);
  auto it = gModalResults.find(serial);
  const INT_PTR result = it != gModalResults.end() ? it->second : 0;
  if (it != gModalResults.end())
    gModalResults.erase(it);
  return result;
}

void SwellEndModalLoops()
{
  gEndingModalLoops = true;
  std::vector<std::pair<uint64_t, HWND>> running;
  for (auto& [handle, window] : gWindows)
    if (window->mKind == SwellKind::Dialog && window->mModal && !window->mModalEnded)
      running.emplace_back(window->mSerial, handle);
  // The newest dialog is the innermost loop.
  std::sort(running.rbegin(), running.rend());
  for (const auto& [serial, w] : running)
  {
    if (!SwellWindowAlive(w, serial) || w->mModalEnded)
      continue;
    SwellOnCloseRequested(w);
    if (SwellWindowAlive(w, serial) && !w->mModalEnded)
      EndDialog(w, IDCANCEL);
  }
}

BOOL EndDialog(HWND hwnd, INT_PTR result)
{
  HWND w = SwellFindWindow(hwnd);
  if (!w || !w->mModal || w->mModalEnded)
    return FALSE;
  w->mModalEnded = true;
  w->mModalResult = result;
  gModalResults[w->mSerial] = result;
  gBackend->EndModal(w);
  return TRUE;
}

BOOL DestroyWindow(HWND hwnd)
{
  HWND w = SwellFindWindow(hwnd);
  if (!w || w->mDestroying)
    return FALSE;
  w->mDestroying = true;

  std::vector<HWND> owned;
  for (auto& [handle, window] : gWindows)
    if (window->mKind == SwellKind::Dialog && window->mParent == w)
      owned.push_back(handle);
  for (HWND o : owned)
    DestroyWindow(o);

  while (!w->mTimers.empty())
    KillTimer(w, w->mTimers.back().id);
  if (w->mModal && !w->mModalEnded)
  {
    w->mModalEnded = true;
    if (gBackend)
      gBackend->EndModal(w);
  }
  if (w->mKind == SwellKind::Dialog)
    SendMessage(w, WM_DESTROY, 0, 0);

  for (HWND c : w->mControls)
  {
    if (gBackend)
      gBackend->DestroyNative(c);
    gWindows.erase(c);
  }
  if (gBackend)
    gBackend->DestroyNative(w);
  if (w->mMenu)
  {
    if (SWELL_GetDefaultModalWindowMenu() == w->mMenu)
      SWELL_SetDefaultModalWindowMenu(nullptr);
    DestroyMenu(w->mMenu);
  }
  if (w->mParent && w->mKind != SwellKind::Dialog)
  {
    auto& siblings = w->mParent->mControls;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
  }
  gWindows.erase(w);
  return TRUE;
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  HWND w = SwellFindWindow(hwnd);
  if (!w)
    return 0;
  if (w->mKind != SwellKind::Dialog)
    return SwellControlMessage(w, msg, wParam, lParam);
  if (!w->mProc)
    return 0;
  // The procedure may destroy the window: nothing of it is touched after the call.
  return w->mProc(w, msg, wParam, lParam);
}

HWND GetDlgItem(HWND hwnd, int id)
{
  HWND w = SwellFindWindow(hwnd);
  if (!w)
    return nullptr;
  for (HWND c : w->mControls)
    if (c->mId == id)
      return c;
  return nullptr;
}

LRESULT SendDlgItemMessage(HWND hwnd, int id, UINT msg, WPARAM wParam, LPARAM lParam)
{
  return SendMessage(GetDlgItem(hwnd, id), msg, wParam, lParam);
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
  if (!w || w->mKind != SwellKind::Dialog || !gBackend)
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
    if (!QueryLimits(w))
      return FALSE;
    const POINT& lo = w->mLimits.ptMinTrackSize;
    const POINT& hi = w->mLimits.ptMaxTrackSize;
    const int clientW = std::clamp(cx - w->mFrameW, lo.x, std::max(lo.x, hi.x));
    const int clientH = std::clamp(cy - w->mFrameH - w->mMenuBarH, lo.y, std::max(lo.y, hi.y));
    resized = clientW != w->mClientW || clientH != w->mClientH;
    w->mClientW = clientW;
    w->mClientH = clientH;
  }
  gBackend->ApplyGeometry(w);
  if (resized)
    SendSize(w);
  return SwellWindowAlive(w, serial) ? TRUE : FALSE;
}

BOOL ShowWindow(HWND hwnd, int cmd)
{
  HWND w = SwellFindWindow(hwnd);
  if (!w || w->mKind != SwellKind::Dialog || !gBackend)
    return FALSE;
  const bool wasVisible = w->mVisible;
  w->mVisible = cmd != SW_HIDE;
  gBackend->Show(w, w->mVisible);
  return wasVisible ? TRUE : FALSE;
}

int GetSystemMetrics(int index)
{
  int width = kNoScreenSize, height = kNoScreenSize;
  if (!gBackend || !gBackend->ScreenSize(&width, &height))
    width = height = kNoScreenSize;
  switch (index)
  {
    case SM_CXSCREEN: return width;
    case SM_CYSCREEN: return height;
    default: return 0;
  }
}

int MessageBox(HWND parent, const char* text, const char* caption, UINT type)
{
  if (!gBackend)
    return 0;
  if (gEndingModalLoops)
    return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
  return gBackend->MessageBox(SwellFindWindow(parent), text ? text : "", caption ? caption : "", type);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT ms, TIMERPROC proc)
{
  HWND w = SwellFindWindow(hwnd);
  if (!w || !gBackend || w->mDestroying)
    return 0;
  KillTimer(w, id);
  w->mTimers.push_back({id, proc, gBackend->StartTimer(w, id, ms)});
  return id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
  HWND w = SwellFindWindow(hwnd);
  if (!w)
    return FALSE;
  auto it = std::find_if(w->mTimers.begin(), w->mTimers.end(), [id](const SwellTimer& t) { return t.id == id; });
  if (it == w->mTimers.end())
    return FALSE;
  if (gBackend)
    gBackend->StopTimer(it->token);
  w->mTimers.erase(it);
  return TRUE;
}

void SWELL_PostQuitMessage(HWND)
{
  if (gBackend)
    gBackend->PostQuit();
}

BOOL SetMenu(HWND hwnd, HMENU menu)
{
  HWND w = SwellFindWindow(hwnd);
  if (!w || w->mKind != SwellKind::Dialog || !gBackend)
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
  w->mMenuBarH = gBackend->SetMenuBar(w, w->mMenu);
  gBackend->ApplySizeLimits(w);
  gBackend->ApplyGeometry(w);
  return TRUE;
}

HMENU GetMenu(HWND hwnd)
{
  HWND w = SwellFindWindow(hwnd);
  return w ? w->mMenu : nullptr;
}

void SwellOnTimer(HWND hwnd, UINT_PTR id)
{
  HWND w = SwellFindWindow(hwnd);
  if (!w)
    return;
  auto it = std::find_if(w->mTimers.begin(), w->mTimers.end(), [id](const SwellTimer& t) { return t.id == id; });
  if (it == w->mTimers.end())
    return;
  if (it->proc)
    it->proc(w, WM_TIMER, id, 0);
  else
    SendMessage(w, WM_TIMER, id, 0);
}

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
  SendSize(w);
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
