// The command line, the application's main menu and SWELLAppMain: the messages of the
// application stub from load to termination.
#include "app/OndavelApp.h"

#include <cstring>

#include "app/resource.h"
#include "kit/app/IPlugAPPHost.h"

WDL_String gScreenshotPath;
bool gNoIO = false;

const SWELL_MenuGen_Entry kOndavelMainMenu[] = {
  {"Ondavel", kSwellMenuPopup, 0},
  {"&About Ondavel", ID_ABOUT, 0},
  {nullptr, 0, 0},
  {"&Preferences...\tCtrl+,", ID_PREFERENCES, 0},
  {"&Read Manual", ID_READ_MANUAL, 0},
  {nullptr, 0, 0},
  {"&Quit Ondavel\tCtrl+Q", ID_QUIT, 0},
  {nullptr, kSwellMenuEndPopup, 0},
};
const int kOndavelMainMenuRows = static_cast<int>(sizeof(kOndavelMainMenu) / sizeof(kOndavelMainMenu[0]));

namespace
{
constexpr int kMenuTitleLength = 1024;
constexpr unsigned kCommandIdMask = 0xFFFF;
constexpr unsigned kOnlyVirtualKey = FVIRTKEY;

void OnLoad()
{
  iplug::IPlugAPPHost* host = iplug::IPlugAPPHost::Create();
  if (gScreenshotPath.GetLength() > 0)
  {
    host->mScreenshotPath.Set(gScreenshotPath.Get());
    host->mNoIO = true;
  }
  else if (gNoIO)
    host->mNoIO = true;
  host->Init();
  host->TryToChangeAudio();
}

// Deletes the submenu's trailing separators (items with the id 0).
void DeleteTrailingSeparators(HMENU submenu)
{
  int count;
  while ((count = GetMenuItemCount(submenu)) > 0 && GetMenuItemID(submenu, count - 1) == 0)
    DeleteMenu(submenu, count - 1, MF_BYPOSITION);
}

// The main window's menu bar: a copy of the main menu with the File and Debug menus of
// IDR_MENU1 after the application menu, File emptied of what the application menu has and
// removed, Debug left with Save Screenshot.
HMENU BuildMenuBar()
{
  HMENU mainMenu = SWELL_GetCurrentMenu();
  HMENU menu = mainMenu ? SWELL_DuplicateMenu(mainMenu) : nullptr;
  if (!menu)
    return nullptr;

  if (HMENU resource = SWELL_LoadMenu(SWELL_curmodule_menuresource_head, MAKEINTRESOURCE(IDR_MENU1)))
  {
    const int entries = GetMenuItemCount(resource);
    for (int x = 0; entries >= 2 && x < entries - 1; ++x)
    {
      HMENU submenu = GetSubMenu(resource, x);
      if (!submenu)
        continue;
      char title[kMenuTitleLength] = "";
      MENUITEMINFO info{};
      info.cbSize = sizeof(info);
      info.fMask = MIIM_TYPE;
      info.dwTypeData = title;
      info.cch = sizeof(title);
      GetMenuItemInfo(resource, x, TRUE, &info);

      MENUITEMINFO insert{};
      insert.cbSize = sizeof(insert);
      insert.fMask = MIIM_SUBMENU | MIIM_STATE | MIIM_TYPE;
      insert.fType = MFT_STRING;
      insert.fState = 0;
      insert.dwTypeData = title;
      insert.hSubMenu = SWELL_DuplicateMenu(submenu);
      InsertMenuItem(menu, x + 1, TRUE, &insert);
    }
    DestroyMenu(resource);
  }

  if (HMENU file = GetSubMenu(menu, 1))
  {
    DeleteMenu(file, ID_QUIT, MF_BYCOMMAND);
    DeleteMenu(file, ID_PREFERENCES, MF_BYCOMMAND);
    DeleteTrailingSeparators(file);
    DeleteMenu(menu, 1, MF_BYPOSITION);
  }

  SetMenuItemModifier(menu, ID_SAVE_SCREENSHOT, MF_BYCOMMAND, 'S', FCONTROL | FSHIFT);

  if (HMENU debug = GetSubMenu(menu, 1))
  {
    for (const int id : {ID_LIVE_EDIT, ID_SHOW_BOUNDS, ID_SHOW_DRAWN, ID_SHOW_FPS})
      DeleteMenu(debug, id, MF_BYCOMMAND);
    DeleteTrailingSeparators(debug);
    if (GetMenuItemCount(debug) == 0)
      DeleteMenu(menu, 1, MF_BYPOSITION);
  }
  return menu;
}

void OnLaunched()
{
  HMENU menu = BuildMenuBar();
  HWND window = SWELL_CreateDialog(SWELL_curmodule_dialogresource_head, MAKEINTRESOURCE(IDD_DIALOG_MAIN), nullptr,
                                   iplug::IPlugAPPHost::MainDlgProc, 0);
  if (!menu)
    return;
  if (window)
  {
    SetMenu(window, menu);
    SWELL_SetDefaultModalWindowMenu(menu);
  }
  else
    DestroyMenu(menu);
}

// Escape and Return go to the focused view (the page) as key presses, not to the window as
// dialog commands. Answers 1 when the event is consumed.
INT_PTR ForwardKey(const SwellAppKeyMessage* message, const void* event)
{
  SwellAppBackend* backend = SwellAppGetBackend();
  if (!backend || !message || !event)
    return 0;
  void* view = message->view;
  if (view && backend->IsTextView(view))
    return 0;
  if (!backend->IsKeyDown(event))
    return 0;
  int flags = 0;
  const int key = backend->VirtualKey(event, &flags);
  if (static_cast<unsigned>(flags) & ~kOnlyVirtualKey)
    return 0;
  if (key != VK_ESCAPE && key != VK_RETURN)
    return 0;
  if (view)
    backend->SendKeyDown(view, event);
  return 1;
}
} // namespace

void OndavelReadCommandLine(int argc, const char* const* argv)
{
  for (int i = 1; i < argc; ++i)
  {
    if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc)
      gScreenshotPath.Set(argv[++i]);
    else if (std::strcmp(argv[i], "--no-io") == 0)
      gNoIO = true;
  }
}

extern "C" INT_PTR SWELLAppMain(int msg, INT_PTR parm1, INT_PTR parm2)
{
  switch (msg)
  {
    case kSwellAppMsgLoad: OnLoad(); break;
    case kSwellAppMsgLaunched: OnLaunched(); break;
    case kSwellAppMsgTerminate:
      if (gHWND)
        DestroyWindow(gHWND);
      break;
    case kSwellAppMsgCommand:
      if (gHWND && (static_cast<uintptr_t>(parm1) & kCommandIdMask))
        SendMessage(gHWND, WM_COMMAND, static_cast<uintptr_t>(parm1) & kCommandIdMask, 0);
      break;
    case kSwellAppMsgKey:
      return ForwardKey(reinterpret_cast<const SwellAppKeyMessage*>(parm1), reinterpret_cast<const void*>(parm2));
    default: break;
  }
  return 0;
}
