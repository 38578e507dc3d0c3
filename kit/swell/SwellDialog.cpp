// Dialogs of the layer: dialogs made from their registered resources, modeless or run modally
// until EndDialog, the ending of every modal loop when the program ends, and message boxes.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "kit/swell/SwellBackend.h"

// Constant-initialised, so resources can register during any static initialisation.
SWELL_DialogResourceIndex* SWELL_curmodule_dialogresource_head = nullptr;

namespace
{
// Results of modal dialogs by serial: the window may be gone when SWELL_DialogBox reads it.
std::unordered_map<uint64_t, INT_PTR> gModalResults;
bool gEndingModalLoops = false;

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

HWND CreateFromResource(SWELL_DialogResourceIndex* head, const char* resid, HWND parent, DLGPROC proc, LPARAM param,
                        bool modal)
{
  SWELL_DialogResourceIndex* res = FindDialogResource(head, resid);
  SwellBackend* backend = SwellGetBackend();
  if (!res || !backend)
    return nullptr;
  HWND w = SwellNewWindow(SwellKind::Dialog);
  w->mParent = SwellFindWindow(parent);
  w->mProc = proc;
  w->mText = res->title ? res->title : "";
  w->mWindowFlags = res->windowTypeFlags;
  w->mClientW = res->width;
  w->mClientH = res->height;
  w->mModal = modal;
  backend->CreateWindow(w);
  if (res->createFunc)
    res->createFunc(w, res->windowTypeFlags);
  const uint64_t serial = w->mSerial;
  if (!SwellQueryLimits(w))
    return nullptr;
  SendMessage(w, WM_INITDIALOG, 0, param);
  return SwellWindowAlive(w, serial) ? w : nullptr;
}
} // namespace

void SwellAllowModalLoops() { gEndingModalLoops = false; }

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
    SwellBackend* backend = SwellGetBackend();
    w->mMenuBarH = backend->SetMenuBar(w, menu);
    backend->ApplySizeLimits(w);
    backend->ApplyGeometry(w);
  }
  if (!w->mModalEnded)
  {
    ShowWindow(w, SW_SHOW);
    if (SwellWindowAlive(w, serial) && !w->mModalEnded)
      SwellGetBackend()->RunModal(w);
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
  for (HWND w : SwellLiveDialogs())
    if (w->mModal && !w->mModalEnded)
      running.emplace_back(w->mSerial, w);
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
  SwellGetBackend()->EndModal(w);
  return TRUE;
}

int MessageBox(HWND parent, const char* text, const char* caption, UINT type)
{
  SwellBackend* backend = SwellGetBackend();
  if (!backend)
    return 0;
  if (gEndingModalLoops)
    return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
  return backend->MessageBox(SwellFindWindow(parent), text ? text : "", caption ? caption : "", type);
}
