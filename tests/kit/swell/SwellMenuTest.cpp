// The window layer's menu model: the Win32 menu calls on menus built from rows.
#include <string>

#include "SwellTestSupport.h"
#include "app/resource.h"

namespace
{
const SWELL_MenuGen_Entry kAppMenuRows[] = {
  {"Ondavel", kSwellMenuPopup, 0},
  {"About Ondavel", ID_ABOUT, 0},
  {"Preferences...\tCtrl+,", ID_PREFERENCES, 0},
  {nullptr, 0, 0},
  {"Quit Ondavel\tCtrl+Q", ID_QUIT, 0},
  {nullptr, kSwellMenuEndPopup, 0},
  {"Window", kSwellMenuPopup, 0},
  {"Read Manual", ID_READ_MANUAL, 0},
  {nullptr, kSwellMenuEndPopup, 0},
};

HMENU AppMenu()
{
  HMENU menu = CreatePopupMenu();
  SWELL_GenerateMenuFromList(menu, kAppMenuRows, static_cast<int>(std::size(kAppMenuRows)));
  return menu;
}

std::string Text(HMENU menu, int pos)
{
  char buf[1024];
  MENUITEMINFO info{};
  info.fMask = MIIM_TYPE;
  info.dwTypeData = buf;
  info.cch = sizeof buf;
  if (!GetMenuItemInfo(menu, pos, TRUE, &info))
    return "<none>";
  return info.fType == MFT_SEPARATOR ? "<sep>" : buf;
}

void DeleteTrailingSeparators(HMENU menu)
{
  while (GetMenuItemCount(menu) > 0 && GetMenuItemID(menu, GetMenuItemCount(menu) - 1) == 0)
    DeleteMenu(menu, GetMenuItemCount(menu) - 1, MF_BYPOSITION);
}

using SwellMenuTest = SwellTest;
} // namespace

TEST_F(SwellMenuTest, ItemInfoReportsTypeIdStateAndCutsTextToTheBuffer)
{
  HMENU menu = AppMenu();
  HMENU app = GetSubMenu(menu, 0);
  EXPECT_EQ(GetMenuItemID(menu, 0), static_cast<UINT>(-1)); // a submenu entry
  EXPECT_EQ(GetMenuItemID(app, 2), 0u);                     // a separator
  EXPECT_EQ(GetMenuItemID(app, 3), static_cast<UINT>(ID_QUIT));
  EXPECT_EQ(GetMenuItemID(app, 9), static_cast<UINT>(-1));
  EXPECT_EQ(GetSubMenu(app, 0), nullptr);

  char small[6];
  MENUITEMINFO info{};
  info.fMask = MIIM_TYPE | MIIM_ID | MIIM_STATE | MIIM_SUBMENU;
  info.dwTypeData = small;
  info.cch = sizeof small;
  ASSERT_TRUE(GetMenuItemInfo(menu, ID_ABOUT, FALSE, &info)); // found by command in a submenu
  EXPECT_STREQ(small, "About");
  EXPECT_EQ(info.cch, 5u);
  EXPECT_EQ(info.wID, static_cast<UINT>(ID_ABOUT));
  EXPECT_EQ(info.fState, 0u);
  EXPECT_EQ(info.hSubMenu, nullptr);

  info.dwTypeData = nullptr;
  ASSERT_TRUE(GetMenuItemInfo(menu, 0, TRUE, &info));
  EXPECT_EQ(info.cch, 7u); // the length of "Ondavel"
  EXPECT_EQ(info.hSubMenu, app);
  EXPECT_FALSE(GetMenuItemInfo(menu, 99, TRUE, &info));
  EXPECT_EQ(GetMenuItemCount(nullptr), -1);
  DestroyMenu(menu);
}

TEST_F(SwellMenuTest, DuplicateIsDeepAndDeleteFreesSubmenus)
{
  HMENU menu = AppMenu();
  HMENU copy = SWELL_DuplicateMenu(menu);
  ASSERT_NE(copy, nullptr);
  HMENU copiedWindow = GetSubMenu(copy, 1);
  EXPECT_NE(copiedWindow, GetSubMenu(menu, 1));

  EXPECT_TRUE(DeleteMenu(copy, ID_QUIT, MF_BYCOMMAND));
  EXPECT_FALSE(DeleteMenu(copy, ID_QUIT, MF_BYCOMMAND));
  EXPECT_TRUE(DeleteMenu(copy, 1, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(copiedWindow));
  EXPECT_EQ(GetMenuItemCount(copy), 1);
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(copy, 0)), 3);

  // The original is untouched.
  EXPECT_EQ(GetMenuItemCount(menu), 2);
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 0)), 4);
  EXPECT_EQ(SWELL_DuplicateMenu(nullptr), nullptr);
  DestroyMenu(copy);
  DestroyMenu(menu);
}

TEST_F(SwellMenuTest, InsertPlacesItemsByPositionOrBeforeACommand)
{
  HMENU menu = AppMenu();
  HMENU sub = CreatePopupMenu();
  MENUITEMINFO info{};
  info.fMask = MIIM_TYPE | MIIM_STATE | MIIM_SUBMENU;
  info.fType = MFT_STRING;
  info.dwTypeData = const_cast<char*>("Extra");
  info.hSubMenu = sub;
  ASSERT_TRUE(InsertMenuItem(menu, 1, TRUE, &info));
  EXPECT_EQ(Text(menu, 1), "Extra");
  EXPECT_EQ(GetSubMenu(menu, 1), sub);

  info.fMask = MIIM_TYPE | MIIM_ID;
  info.dwTypeData = const_cast<char*>("Last");
  info.wID = 1234;
  ASSERT_TRUE(InsertMenuItem(menu, 99, TRUE, &info)); // past the end appends
  EXPECT_EQ(Text(menu, 3), "Last");

  info.dwTypeData = const_cast<char*>("Before Quit");
  ASSERT_TRUE(InsertMenuItem(menu, ID_QUIT, FALSE, &info));
  EXPECT_EQ(Text(GetSubMenu(menu, 0), 3), "Before Quit");

  DestroyMenu(menu);
  EXPECT_FALSE(IsMenu(sub)); // the inserted submenu went with its menu
}

TEST_F(SwellMenuTest, ModifierIsFoundInSubmenusAndReplacesTheTextKey)
{
  HMENU menu = SWELL_LoadMenu(SWELL_curmodule_menuresource_head, MAKEINTRESOURCE(IDR_MENU1));
  SetMenuItemModifier(menu, ID_LIVE_EDIT, MF_BYCOMMAND, 'L', FCONTROL | FALT);
  const SwellMenuItem* item = SwellFindMenuItem(menu, ID_LIVE_EDIT);
  EXPECT_EQ(item->accelKey, 'L');
  EXPECT_EQ(item->accelFlags, FCONTROL | FALT);
  SetMenuItemModifier(menu, 77777, MF_BYCOMMAND, 'X', FCONTROL); // no such item: nothing happens
  DestroyMenu(menu);
}

// The menu bar of the application: its own menu first, then the resource's submenus but the
// last, with File and the debug items taken out again.
TEST_F(SwellMenuTest, ApplicationMenuBarSequenceLeavesDebugWithSeparatorAndSaveScreenshot)
{
  SWELL_SetCurrentMenu(AppMenu());
  HMENU bar = SWELL_DuplicateMenu(SWELL_GetCurrentMenu());
  HMENU resource = SWELL_LoadMenu(SWELL_curmodule_menuresource_head, MAKEINTRESOURCE(IDR_MENU1));
  for (int x = 0; x < GetMenuItemCount(resource) - 1; ++x)
  {
    HMENU sub = GetSubMenu(resource, x);
    if (!sub)
      continue;
    std::string title = Text(resource, x);
    MENUITEMINFO info{};
    info.fMask = MIIM_TYPE | MIIM_STATE | MIIM_SUBMENU;
    info.fType = MFT_STRING;
    info.dwTypeData = title.data();
    info.hSubMenu = SWELL_DuplicateMenu(sub);
    InsertMenuItem(bar, x + 1, TRUE, &info);
  }
  HMENU file = GetSubMenu(bar, 1);
  DeleteMenu(file, ID_QUIT, MF_BYCOMMAND);
  DeleteMenu(file, ID_PREFERENCES, MF_BYCOMMAND);
  DeleteTrailingSeparators(file);
  DeleteMenu(bar, 1, MF_BYPOSITION);
  SetMenuItemModifier(bar, ID_SAVE_SCREENSHOT, MF_BYCOMMAND, 'S', FCONTROL | FSHIFT);
  HMENU debug = GetSubMenu(bar, 1);
  for (int id : {ID_LIVE_EDIT, ID_SHOW_BOUNDS, ID_SHOW_DRAWN, ID_SHOW_FPS})
    DeleteMenu(debug, id, MF_BYCOMMAND);
  DeleteTrailingSeparators(debug);

  ASSERT_EQ(GetMenuItemCount(bar), 3);
  EXPECT_EQ(Text(bar, 0), "Ondavel");
  EXPECT_EQ(Text(bar, 1), "Debug");
  EXPECT_EQ(Text(bar, 2), "Window");
  ASSERT_EQ(GetMenuItemCount(debug), 2);
  EXPECT_EQ(Text(debug, 0), "<sep>");
  EXPECT_EQ(GetMenuItemID(debug, 1), static_cast<UINT>(ID_SAVE_SCREENSHOT));
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(SWELL_GetCurrentMenu(), 0)), 4); // the application's own menu is unchanged

  DestroyMenu(resource);
  DestroyMenu(bar);
  DestroyMenu(SWELL_GetCurrentMenu());
  EXPECT_EQ(SWELL_GetCurrentMenu(), nullptr);
}

TEST_F(SwellMenuTest, WindowOwnsItsMenuBarAndModalWindowsShowTheDefaultMenu)
{
  HWND main = SWELL_CreateDialog(SWELL_curmodule_dialogresource_head, MAKEINTRESOURCE(IDD_DIALOG_MAIN), nullptr,
                                 RecordingProc, 0);
  HMENU menu = SWELL_LoadMenu(SWELL_curmodule_menuresource_head, MAKEINTRESOURCE(IDR_MENU1));
  RECT before, after, client;
  GetWindowRect(main, &before);
  ASSERT_TRUE(SetMenu(main, menu));
  SWELL_SetDefaultModalWindowMenu(menu);
  GetWindowRect(main, &after);
  GetClientRect(main, &client);
  // The bar goes above the client area, which keeps its size.
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top + mUi->mMenuBarH);
  EXPECT_EQ(client.bottom, 600);

  // A command chosen in the bar of a modal window goes to the window that owns the menu.
  bool chosen = false;
  mUi->mModalScript = [&](HWND pref) {
    EXPECT_EQ(mUi->MenuBar(pref), menu);
    EXPECT_EQ(mUi->mWindows.size(), 2u);
    chosen = mUi->ChooseMenuItem(pref, ID_SAVE_SCREENSHOT);
  };
  SWELL_DialogBox(SWELL_curmodule_dialogresource_head, MAKEINTRESOURCE(IDD_DIALOG_PREF), main, RecordingProc, 0);
  EXPECT_TRUE(chosen);
  auto commands = Messages(WM_COMMAND);
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.front().hwnd, main);
  EXPECT_EQ(commands.front().wParam, static_cast<WPARAM>(ID_SAVE_SCREENSHOT));

  EXPECT_EQ(mUi->mWindows.size(), 1u);
  DestroyWindow(main);
  EXPECT_TRUE(mUi->mWindows.empty());
  EXPECT_FALSE(IsMenu(menu));
  EXPECT_EQ(SWELL_GetDefaultModalWindowMenu(), nullptr);
}
