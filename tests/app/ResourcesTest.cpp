// The application's resources: records, the Preferences dialog's controls and the menu, as
// the window layer builds them.
#include <cstring>
#include <string>

#include "tests/kit/swell/SwellTestSupport.h"
#include "app/resource.h"

namespace
{
constexpr float kPrefScale = 1.5f;

struct ExpectedControl
{
  SwellKind kind;
  int id;
  const char* text;
  int x, y, w, h; // dialog units
  int flag;
  int style;
};

constexpr SwellKind B = SwellKind::Button, C = SwellKind::Combo, L = SwellKind::Label, G = SwellKind::Group;

// The Preferences dialog, row by row.
const ExpectedControl kPrefControls[] = {
  {B, 1, "OK", 110, 285, 50, 14, 1, 0},
  {B, 40024, "Apply", 54, 285, 50, 14, 0, 0},
  {B, 2, "Cancel", 166, 285, 50, 14, 0, 0},
  {C, 40009, "", 20, 35, 100, 100, 0, 3},
  {L, 0, "Driver Type", 22, 25, 38, 8, -1, 0},
  {C, 40010, "", 20, 65, 100, 200, 0, 3},
  {L, 0, "Input Device", 20, 55, 42, 8, -1, 0},
  {C, 40011, "", 20, 95, 100, 200, 0, 3},
  {L, 0, "Output Device", 20, 85, 47, 8, -1, 0},
  {C, 40012, "", 135, 35, 65, 100, 0, 3},
  {L, 0, "Buffer Size", 137, 25, 46, 8, -1, 0},
  {C, 40013, "", 135, 95, 65, 200, 0, 3},
  {L, 0, "Sampling Rate", 135, 85, 47, 8, -1, 0},
  {G, 0, "Audio Device Settings", 5, 10, 210, 170, 0, 0},
  {B, 40022, "Config...", 135, 155, 65, 14, 0, 0},
  {C, 40014, "", 20, 125, 40, 200, 0, 3},
  {L, 0, "Input 1 (L)", 20, 115, 33, 8, -1, 0},
  {C, 40015, "", 65, 126, 40, 200, 0, 3},
  {L, 0, "Input 2 (R)", 65, 115, 34, 8, -1, 0},
  {C, 40017, "", 20, 155, 40, 200, 0, 3},
  {L, 0, "Output 1 (L)", 20, 145, 38, 8, -1, 0},
  {C, 40016, "", 65, 155, 40, 200, 0, 3},
  {L, 0, "Output 2 (R)", 65, 145, 40, 8, -1, 0},
  {G, 0, "MIDI Device Settings", 5, 190, 210, 85, 0, 0},
  {C, 40019, "", 15, 250, 100, 200, 0, 3},
  {L, 0, "Output Device", 15, 240, 47, 8, -1, 0},
  {C, 40018, "", 15, 220, 100, 200, 0, 3},
  {L, 0, "Input Device", 15, 210, 42, 8, -1, 0},
  {L, 0, "Input Channel", 125, 210, 45, 8, -1, 0},
  {C, 40020, "", 125, 220, 50, 200, 0, 3},
  {L, 0, "Output Channel", 125, 240, 50, 8, -1, 0},
  {C, 40021, "", 125, 250, 50, 200, 0, 3},
};

int Scaled(int units) { return static_cast<int>(units * kPrefScale); }

std::string ItemText(HMENU menu, int pos)
{
  char buf[1024];
  MENUITEMINFO info{};
  info.fMask = MIIM_TYPE;
  info.dwTypeData = buf;
  info.cch = sizeof buf;
  return GetMenuItemInfo(menu, pos, TRUE, &info) && info.fType == MFT_STRING ? std::string(buf) : std::string("<sep>");
}

using ResourcesTest = SwellTest;
} // namespace

TEST_F(ResourcesTest, RecordsAreRegisteredMainFirstWithTheirTitlesFlagsAndSizes)
{
  SWELL_DialogResourceIndex* main = SWELL_curmodule_dialogresource_head;
  ASSERT_NE(main, nullptr);
  SWELL_DialogResourceIndex* pref = main->_next;
  ASSERT_NE(pref, nullptr);

  EXPECT_EQ(main->resid, MAKEINTRESOURCE(40001));
  EXPECT_STREQ(main->title, "Ondavel");
  EXPECT_EQ(main->windowTypeFlags, 22);
  EXPECT_EQ(main->width, 600);
  EXPECT_EQ(main->height, 600);

  EXPECT_EQ(pref->resid, MAKEINTRESOURCE(40002));
  EXPECT_STREQ(pref->title, "Preferences");
  EXPECT_EQ(pref->windowTypeFlags, 6);
  EXPECT_EQ(pref->width, 334);
  EXPECT_EQ(pref->height, 463);

  ASSERT_NE(SWELL_curmodule_menuresource_head, nullptr);
  EXPECT_EQ(SWELL_curmodule_menuresource_head->resid, MAKEINTRESOURCE(40004));
}

TEST_F(ResourcesTest, PreferencesDialogHasEveryControlInOrderAtItsScaledPlace)
{
  HWND dlg = SWELL_CreateDialog(SWELL_curmodule_dialogresource_head, MAKEINTRESOURCE(IDD_DIALOG_PREF), nullptr,
                                RecordingProc, 0);
  ASSERT_NE(dlg, nullptr);
  RECT client;
  ASSERT_TRUE(GetClientRect(dlg, &client));
  EXPECT_EQ(client.right, 334);
  EXPECT_EQ(client.bottom, 463);

  ASSERT_EQ(dlg->mControls.size(), std::size(kPrefControls));
  for (size_t i = 0; i < std::size(kPrefControls); ++i)
  {
    SCOPED_TRACE("row " + std::to_string(i + 1));
    const ExpectedControl& e = kPrefControls[i];
    HWND c = dlg->mControls[i];
    EXPECT_EQ(c->mKind, e.kind);
    EXPECT_EQ(c->mId, e.id);
    EXPECT_EQ(c->mText, e.text);
    EXPECT_EQ(c->mFlag, e.flag);
    EXPECT_EQ(c->mStyle, e.style);
    EXPECT_EQ(c->mRect.left, Scaled(e.x));
    EXPECT_EQ(c->mRect.top, Scaled(e.y));
    EXPECT_EQ(c->mRect.right - c->mRect.left, Scaled(e.w));
    EXPECT_EQ(c->mRect.bottom - c->mRect.top, Scaled(e.h));
  }

  // The second input channel sits one dialog unit below the first; the output pair shares a row.
  EXPECT_EQ(GetDlgItem(dlg, IDC_COMBO_AUDIO_IN_R)->mRect.top, Scaled(126));
  EXPECT_EQ(GetDlgItem(dlg, IDC_COMBO_AUDIO_IN_L)->mRect.top, Scaled(125));
  EXPECT_EQ(GetDlgItem(dlg, IDC_COMBO_AUDIO_OUT_L)->mRect.top, GetDlgItem(dlg, IDC_COMBO_AUDIO_OUT_R)->mRect.top);
}

TEST_F(ResourcesTest, MainWindowIsCreatedAt600By600WithoutControls)
{
  HWND main = SWELL_CreateDialog(SWELL_curmodule_dialogresource_head, MAKEINTRESOURCE(IDD_DIALOG_MAIN), nullptr,
                                 RecordingProc, 0);
  ASSERT_NE(main, nullptr);
  RECT client;
  GetClientRect(main, &client);
  EXPECT_EQ(client.right, 600);
  EXPECT_EQ(client.bottom, 600);
  EXPECT_TRUE(main->mControls.empty());
  EXPECT_EQ(main->mText, "Ondavel");
}

TEST_F(ResourcesTest, UnknownIdsGiveNoWindowAndNoMenu)
{
  EXPECT_EQ(SWELL_CreateDialog(SWELL_curmodule_dialogresource_head, MAKEINTRESOURCE(40003), nullptr, RecordingProc, 0),
            nullptr);
  EXPECT_EQ(SWELL_DialogBox(SWELL_curmodule_dialogresource_head, MAKEINTRESOURCE(40004), nullptr, RecordingProc, 0),
            -1);
  EXPECT_TRUE(sLog.empty());
  EXPECT_EQ(SWELL_LoadMenu(SWELL_curmodule_menuresource_head, MAKEINTRESOURCE(40001)), nullptr);
}

TEST_F(ResourcesTest, MenuHasFileDebugAndHelpWithTheirItems)
{
  HMENU menu = SWELL_LoadMenu(SWELL_curmodule_menuresource_head, MAKEINTRESOURCE(IDR_MENU1));
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 3);
  EXPECT_EQ(ItemText(menu, 0), "File");
  EXPECT_EQ(ItemText(menu, 1), "Debug");
  EXPECT_EQ(ItemText(menu, 2), "Help");

  const struct
  {
    int submenu;
    std::vector<std::pair<std::string, UINT>> items;
  } kExpected[] = {
    {0, {{"&Preferences...\tCtrl+,", 40006}, {"&Quit", 40007}}},
    {1,
     {{"&Live Edit Mode\tCtrl+E", 40025},
      {"&Show Control Bounds\tCtrl+B", 40028},
      {"&Show Drawn Area\tCtrl+D", 40026},
      {"&Show FPS\tCtrl+F", 40027},
      {"<sep>", 0},
      {"&Save Screenshot\tCtrl+Shift+S", 40029}}},
    {2, {{"&About", 40005}, {"&Read Manual", 40008}}},
  };
  for (const auto& e : kExpected)
  {
    HMENU sub = GetSubMenu(menu, e.submenu);
    ASSERT_EQ(GetMenuItemCount(sub), static_cast<int>(e.items.size()));
    for (size_t i = 0; i < e.items.size(); ++i)
    {
      EXPECT_EQ(ItemText(sub, static_cast<int>(i)), e.items[i].first);
      EXPECT_EQ(GetMenuItemID(sub, static_cast<int>(i)), e.items[i].second);
    }
  }
  // Text accelerators become key equivalents, Ctrl standing for the Control key.
  const SwellMenuItem* save = SwellFindMenuItem(menu, ID_SAVE_SCREENSHOT);
  EXPECT_EQ(save->accelKey, 'S');
  EXPECT_EQ(save->accelFlags, FCONTROL | FSHIFT);
  const SwellMenuItem* prefs = SwellFindMenuItem(menu, ID_PREFERENCES);
  EXPECT_EQ(prefs->accelKey, ',');
  EXPECT_EQ(prefs->accelFlags, FCONTROL);
  DestroyMenu(menu);
}
