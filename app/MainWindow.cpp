// The main window's procedure: it puts the editor (the page) into the window, sizes and centres
// the window, carries out the menu commands, keeps the editor's size with the window's, and
// ends the application when the window goes. In screenshot mode it captures the window once the
// page has loaded and drawn, writes the PNG and quits.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/OndavelApp.h"
#include "app/resource.h"
#include "kit/app/IPlugAPPHost.h"
#include "kit/cocoa/CocoaWorkspace.h"

HWND gHWND = nullptr;
bool gScreenshotFailed = false;

namespace
{
constexpr UINT_PTR kScreenshotTimerId = 1001;
constexpr UINT kScreenshotDelayMs = 500;
// Screenshot mode waits for the page to say that it has drawn its controls with the
// instrument's values; the capture comes at the tick after (by then a restored state, pushed
// on the next idle tick, is drawn too). After 30 s of ticks it gives up.
constexpr int kScreenshotMaxTicks = 60;
constexpr size_t kTimeStampSize = 32;
constexpr const char* kProductName = "Ondavel";
constexpr const char* kTimeStampFormat = "%Y%m%d_%H%M%S";
constexpr const char* kDefaultTempFolder = "/tmp/";
constexpr const char* kMakerNotice = "Ondavel by TARNWICK";

struct ScreenshotWait
{
  int ticks = 0;
  bool drawn = false;
};
ScreenshotWait gScreenshotWait;

iplug::IPlugAPP* Plug() { return iplug::IPlugAPPHost::sInstance ? iplug::IPlugAPPHost::sInstance->GetPlug() : nullptr; }

void OnInitDialog(HWND window)
{
  gHWND = window;
  iplug::IPlugAPPHost* host = iplug::IPlugAPPHost::sInstance.get();
  host->OpenWindow(window);
  iplug::IPlugAPP* plug = host->GetPlug();
  const int width = plug->GetEditorWidth();
  const int height = plug->GetEditorHeight();
  const int screenW = GetSystemMetrics(SM_CXSCREEN);
  const int screenH = GetSystemMetrics(SM_CYSCREEN);
  RECT client{}, outer{};
  GetClientRect(window, &client);
  GetWindowRect(window, &outer);
  const int x = screenW / 2 - width / 2;
  const int y = screenH / 2 - height / 2;
  const int outerW = width + (outer.right - outer.left) - client.right;
  const int outerH = height + (outer.bottom - outer.top) - client.bottom;
  SetWindowPos(window, nullptr, x, y, outerW, outerH, 0);
  ShowWindow(window, SW_SHOW);
  if (host->mScreenshotPath.GetLength() > 0)
  {
    gScreenshotWait = {};
    SetTimer(window, kScreenshotTimerId, kScreenshotDelayMs, nullptr);
  }
}

void SaveScreenshot(HWND window)
{
  char stamp[kTimeStampSize] = "";
  const time_t now = time(nullptr);
  if (const tm* local = localtime(&now))
    strftime(stamp, sizeof(stamp), kTimeStampFormat, local);
  WDL_String path;
  OndavelScreenshotPath(path, stamp);
  if (!SaveWindowScreenshot(gHWND, path.Get()))
  {
    MessageBox(window, "Failed to save screenshot", "Error", MB_OK);
    return;
  }
  WDL_String message;
  message.SetFormatted(kOndavelMaxTextLength, "Screenshot saved to:\n%s\n\nOpen it?", path.Get());
  if (MessageBox(window, message.Get(), "Screenshot Saved", MB_YESNO) == IDYES)
    cocoa::Workspace::Shared().OpenURL(path.Get());
}

enum class EScreenshotWait
{
  kWaiting,
  kReady,
  kFailed
};

EScreenshotWait ScreenshotPageState()
{
  const iplug::IPlugAPP* plug = iplug::IPlugAPPHost::sInstance->GetPlug();
  if (!plug->GetMissingPage().empty())
  {
    std::fprintf(stderr, "%s: no screenshot: the page %s was not found\n", kProductName,
                 plug->GetMissingPage().c_str());
    return EScreenshotWait::kFailed;
  }
  if (gScreenshotWait.drawn)
    return EScreenshotWait::kReady;
  gScreenshotWait.drawn = plug->IsPageDrawn();
  if (++gScreenshotWait.ticks < kScreenshotMaxTicks)
    return EScreenshotWait::kWaiting;
  std::fprintf(stderr, "%s: no screenshot: the page did not draw its controls within %d s\n", kProductName,
               kScreenshotMaxTicks * static_cast<int>(kScreenshotDelayMs) / 1000);
  return EScreenshotWait::kFailed;
}

void OnCommand(HWND window, unsigned id)
{
  iplug::IPlugAPPHost* host = iplug::IPlugAPPHost::sInstance.get();
  switch (id)
  {
    case ID_ABOUT:
      if (!host->GetPlug()->OnHostRequestingAboutBox())
        MessageBox(window, OndavelAboutText(), kProductName, MB_OK);
      break;
    case ID_PREFERENCES:
      if (SWELL_DialogBox(SWELL_curmodule_dialogresource_head, MAKEINTRESOURCE(IDD_DIALOG_PREF), window,
                          iplug::IPlugAPPHost::PreferencesDlgProc, 0) == IDOK)
        host->UpdateINI();
      break;
    case ID_QUIT: DestroyWindow(window); break;
    case ID_READ_MANUAL:
      if (!host->GetPlug()->OnHostRequestingProductHelp())
        MessageBox(window, "See the manual", kProductName, MB_OK);
      break;
    case ID_SAVE_SCREENSHOT: SaveScreenshot(window); break;
    default: break;
  }
}

void OnDestroy(HWND window)
{
  if (iplug::IPlugAPPHost::sInstance)
    iplug::IPlugAPPHost::sInstance->CloseWindow();
  gHWND = nullptr;
  iplug::IPlugAPPHost::sInstance.reset();
  SWELL_PostQuitMessage(window);
}
} // namespace

const char* OndavelAboutText()
{
  // __DATE__ is the build date as "Mmm dd yyyy", the day padded with a blank below 10.
  static WDL_String about;
  if (about.GetLength() == 0)
    about.SetFormatted(kOndavelMaxTextLength, "%s\nBuilt on %s", kMakerNotice, __DATE__);
  return about.Get();
}

void OndavelScreenshotPath(WDL_String& path, const char* timeStamp)
{
  const char* folder = getenv("TMPDIR");
  if (!folder)
    folder = kDefaultTempFolder;
  const size_t length = strlen(folder);
  // A folder given without its closing "/" would otherwise run into the file name.
  const char* separator = length > 0 && folder[length - 1] != '/' ? "/" : "";
  path.SetFormatted(kOndavelMaxTextLength, "%s%s%s_screenshot_%s.png", folder, separator, kProductName, timeStamp);
}

INT_PTR iplug::IPlugAPPHost::MainDlgProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
  switch (msg)
  {
    case WM_INITDIALOG: OnInitDialog(window); return 1;
    case WM_COMMAND: OnCommand(window, LOWORD(wParam)); return 0;
    case WM_TIMER:
      if (wParam != kScreenshotTimerId)
        return 0;
      if (const EScreenshotWait state = ScreenshotPageState(); state != EScreenshotWait::kWaiting)
      {
        KillTimer(window, kScreenshotTimerId);
        if (state == EScreenshotWait::kFailed || !SaveWindowScreenshot(gHWND, sInstance->mScreenshotPath.Get()))
          gScreenshotFailed = true;
        DestroyWindow(window);
      }
      return 0;
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_DESTROY: OnDestroy(window); return 0;
    case WM_SIZE:
    {
      const unsigned type = LOWORD(wParam);
      if (type != SIZE_RESTORED && type != SIZE_MAXIMIZED)
        return 0;
      if (iplug::IPlugAPP* plug = Plug(); plug && plug->GetHostResizeEnabled())
      {
        RECT client{};
        GetClientRect(window, &client);
        plug->OnParentWindowResize(client.right, client.bottom);
      }
      return 1;
    }
    case WM_GETMINMAXINFO:
    {
      iplug::IPlugAPP* plug = Plug();
      if (!plug)
        return 1;
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      info->ptMinTrackSize = {plug->GetMinWidth(), plug->GetMinHeight()};
      info->ptMaxTrackSize = {plug->GetMaxWidth(), plug->GetMaxHeight()};
      return 0;
    }
    default: return 0;
  }
}
