// Windows of the layer: the backend that shows them, the registry of live handles, message
// delivery, and destruction (a window takes its owned dialogs, timers, controls and menu with
// it). Dialogs, geometry, timers and the backend's reports live in SwellDialog.cpp,
// SwellGeometry.cpp, SwellTimer.cpp and SwellUserActions.cpp.
#include <algorithm>
#include <unordered_map>

#include "kit/swell/SwellBackend.h"

namespace
{
std::unique_ptr<SwellBackend> gBackend;
std::unordered_map<HWND, std::unique_ptr<HWND__>> gWindows;
uint64_t gNextSerial = 1;
} // namespace

void SwellSetBackend(std::unique_ptr<SwellBackend> backend)
{
  // Windows belong to the backend that shows them: they go before it does.
  for (HWND w : SwellLiveDialogs())
    DestroyWindow(w);
  gBackend = std::move(backend);
  SwellAllowModalLoops();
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

std::vector<HWND> SwellLiveDialogs()
{
  std::vector<HWND> dialogs;
  for (auto& [handle, window] : gWindows)
    if (window->mKind == SwellKind::Dialog)
      dialogs.push_back(handle);
  return dialogs;
}

HWND SwellFindWindow(HWND hwnd) { return hwnd && gWindows.count(hwnd) ? hwnd : nullptr; }

bool SwellWindowAlive(HWND hwnd, uint64_t serial) { return SwellFindWindow(hwnd) && hwnd->mSerial == serial; }

BOOL IsWindow(HWND hwnd) { return SwellFindWindow(hwnd) ? TRUE : FALSE; }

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

void SWELL_PostQuitMessage(HWND)
{
  if (gBackend)
    gBackend->PostQuit();
}
