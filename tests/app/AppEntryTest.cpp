// The application's entry: the command line, the host's mode after load, the menu bar after
// launch, key forwarding and the stub's other messages.
#include <string>
#include <vector>

#include "AppShellSupport.h"
#include "app/resource.h"
#include "kit/swell/SwellModel.h"

namespace
{
struct CommandLineCase
{
  std::vector<const char*> args;
  const char* path;
  bool noIO;
};

TEST(AppCommandLine, ReadsTheTwoOptionsAndIgnoresTheRest)
{
  const CommandLineCase cases[] = {
    {{}, "", false},
    {{"--screenshot"}, "", false},
    {{"--screenshot", "shot.png"}, "shot.png", false},
    {{"--screenshot", "a.png", "--screenshot", "b.png"}, "b.png", false},
    {{"--screenshot", "--no-io"}, "--no-io", false},
    {{"--no-io", "--no-io"}, "", true},
    {{"--NO-IO"}, "", false},
    {{"-no-io"}, "", false},
    {{"--no-io=1"}, "", false},
    {{"--screenshot", "", "--no-io"}, "", true},
    {{"--no-io", "--screenshot"}, "", true},
    {{"song.ondavel", "--screenshot", "x.png", "-v"}, "x.png", false},
  };
  for (const auto& c : cases)
  {
    std::vector<const char*> argv{"Ondavel"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    gScreenshotPath.Set("");
    gNoIO = false;
    OndavelReadCommandLine(static_cast<int>(argv.size()), argv.data());
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_STREQ(gScreenshotPath.Get(), c.path);
    EXPECT_EQ(gNoIO, c.noIO);
  }
  gScreenshotPath.Set("");
  gNoIO = false;
}

TEST_F(AppShellTest, LoadCarriesTheOptionsIntoTheHost)
{
  Launch({"--screenshot", "shot.png"});
  iplug::IPlugAPPHost* host = iplug::IPlugAPPHost::sInstance.get();
  ASSERT_NE(host, nullptr);
  EXPECT_STREQ(host->mScreenshotPath.Get(), "shot.png");
  EXPECT_TRUE(host->mNoIO); // screenshot mode is always without devices
  EXPECT_FALSE(host->HasAudioDriver());
  EXPECT_FALSE(host->HasMidiInput());
}

std::string ItemText(HMENU menu, int pos)
{
  char text[256] = "";
  MENUITEMINFO info{};
  info.fMask = MIIM_TYPE;
  info.dwTypeData = text;
  info.cch = sizeof text;
  GetMenuItemInfo(menu, pos, TRUE, &info);
  return text;
}

TEST_F(AppShellTest, MenuBarHasTheApplicationMenuAndDebugWithSaveScreenshot)
{
  Launch();
  ASSERT_NE(gHWND, nullptr);
  HMENU bar = GetMenu(gHWND);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(GetMenuItemCount(bar), 2);
  EXPECT_EQ(ItemText(bar, 0), "Ondavel");
  EXPECT_EQ(ItemText(bar, 1), "Debug");

  HMENU app = GetSubMenu(bar, 0);
  for (const int id : {ID_ABOUT, ID_PREFERENCES, ID_READ_MANUAL, ID_QUIT})
    EXPECT_NE(SwellFindMenuItem(app, id), nullptr) << id;

  HMENU debug = GetSubMenu(bar, 1);
  ASSERT_EQ(GetMenuItemCount(debug), 2);
  EXPECT_EQ(GetMenuItemID(debug, 0), 0u); // the separator, now first
  EXPECT_EQ(GetMenuItemID(debug, 1), static_cast<UINT>(ID_SAVE_SCREENSHOT));
  const SwellMenuItem* save = SwellFindMenuItem(bar, ID_SAVE_SCREENSHOT);
  EXPECT_EQ(save->accelKey, 'S');
  EXPECT_EQ(save->accelFlags, FCONTROL | FSHIFT);
  for (const int gone : {ID_LIVE_EDIT, ID_SHOW_BOUNDS, ID_SHOW_DRAWN, ID_SHOW_FPS})
    EXPECT_EQ(SwellFindMenuItem(bar, gone), nullptr) << gone;

  // The application's own menu stays as it was; modal windows show the window's bar.
  EXPECT_EQ(GetMenuItemCount(SWELL_GetCurrentMenu()), 1);
  EXPECT_EQ(SWELL_GetDefaultModalWindowMenu(), bar);
}

TEST_F(AppShellTest, MainWindowOpensTheEditorAtItsSizeCentredOnTheScreen)
{
  mUi->mFrameW = 10;
  mUi->mFrameH = 30;
  Launch();
  ASSERT_NE(mDesktop->lastView, nullptr);
  EXPECT_EQ(mDesktop->lastView->width, 1328);
  EXPECT_EQ(mDesktop->lastView->height, 747);
  RECT client{}, outer{};
  GetClientRect(gHWND, &client);
  GetWindowRect(gHWND, &outer);
  EXPECT_EQ(client.right, 1328);
  EXPECT_EQ(client.bottom, 747);
  EXPECT_EQ(outer.left, 1920 / 2 - 664);
  EXPECT_EQ(outer.top, 1080 / 2 - 373);
  EXPECT_TRUE(gHWND->mVisible);
  EXPECT_EQ(mUi->FindTimer(gHWND, 1001), nullptr); // not in screenshot mode
}

TEST_F(AppShellTest, WithoutAMainMenuTheWindowHasNoMenuBar)
{
  Launch({"--no-io"}, false);
  ASSERT_NE(gHWND, nullptr);
  EXPECT_EQ(GetMenu(gHWND), nullptr);
}

struct KeyCase
{
  const char* what;
  bool textView;
  bool down;
  int key;
  int flags;
  INT_PTR answer;
};

TEST_F(AppShellTest, EscapeAndReturnGoToTheFocusedViewAsKeyPresses)
{
  Launch();
  const KeyCase cases[] = {
    {"Escape", false, true, VK_ESCAPE, FVIRTKEY, 1},
    {"Return", false, true, VK_RETURN, FVIRTKEY, 1},
    {"Shift+Escape", false, true, VK_ESCAPE, FVIRTKEY | FSHIFT, 0},
    {"Ctrl+Return", false, true, VK_RETURN, FVIRTKEY | FCONTROL, 0},
    {"Escape in a text field", true, true, VK_ESCAPE, FVIRTKEY, 0},
    {"Escape released", false, false, VK_ESCAPE, FVIRTKEY, 0},
    {"another key", false, true, 'A', FVIRTKEY, 0},
    {"keypad Enter", false, true, VK_RETURN, FVIRTKEY | static_cast<int>(kSwellKeyExtended), 0},
  };
  for (const auto& c : cases)
  {
    SwellScriptedView view{c.textView, {}};
    SwellScriptedKeyEvent event{c.down, c.key, c.flags};
    SwellAppKeyMessage message{&view};
    EXPECT_EQ(SWELLAppMain(kSwellAppMsgKey, reinterpret_cast<INT_PTR>(&message), reinterpret_cast<INT_PTR>(&event)),
              c.answer)
      << c.what;
    EXPECT_EQ(view.keyDowns.size(), c.answer ? 1u : 0u) << c.what;
  }
  // A key of no window: nothing to send it to, and still consumed.
  SwellScriptedKeyEvent escape{true, VK_ESCAPE, FVIRTKEY};
  SwellAppKeyMessage none{nullptr};
  EXPECT_EQ(SWELLAppMain(kSwellAppMsgKey, reinterpret_cast<INT_PTR>(&none), reinterpret_cast<INT_PTR>(&escape)), 1);
  EXPECT_TRUE(mUi->mMessageBoxes.empty());
  EXPECT_NE(gHWND, nullptr); // no key became a dialog command
}

TEST_F(AppShellTest, MenuCommandsReachTheMainWindowByTheirLowWord)
{
  SWELLAppMain(kSwellAppMsgCommand, ID_ABOUT, 0); // no window yet: dropped
  Launch();
  EXPECT_EQ(SWELLAppMain(kSwellAppMsgCommand, 0x10000, 0), 0);
  EXPECT_TRUE(mUi->mMessageBoxes.empty());
  SWELLAppMain(kSwellAppMsgCommand, 0x10000 | ID_READ_MANUAL, 0);
  ASSERT_EQ(mUi->mMessageBoxes.size(), 1u);
  EXPECT_EQ(mUi->mMessageBoxes[0].text, "See the manual");
  // Other messages of the stub (a file to open, activation) are answered 0 and change nothing.
  for (const int other : {4, 80, 81, 82, 4096})
    EXPECT_EQ(SWELLAppMain(other, 0, 0), 0);
  EXPECT_NE(gHWND, nullptr);
}

TEST_F(AppShellTest, TerminationDestroysTheMainWindowAndTheHost)
{
  Launch();
  SWELLAppMain(kSwellAppMsgTerminate, 0, 0);
  EXPECT_EQ(gHWND, nullptr);
  EXPECT_EQ(iplug::IPlugAPPHost::sInstance, nullptr);
  EXPECT_EQ(mUi->mQuitRequests, 1);
  SWELLAppMain(kSwellAppMsgTerminate, 0, 0); // nothing left to destroy
  EXPECT_EQ(mUi->mQuitRequests, 1);
}
} // namespace
