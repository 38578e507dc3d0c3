// The main window's procedure (every message and command), the window capture, and the start
// without devices leaving the settings file as it was.
#include <ctime>
#include <regex>
#include <string>

#include "AppShellSupport.h"
#include "app/resource.h"
#include "kit/swell/SwellModel.h"

namespace
{
namespace fs = std::filesystem;

const std::string kPNG = "\x89PNG\r\n\x1a\n";

TEST_F(AppShellTest, AboutAndReadManualShowTheirBoxes)
{
  Launch();
  EXPECT_EQ(SendMessage(gHWND, WM_COMMAND, ID_ABOUT, 0), 0);
  // An accelerator's command carries 1 in its high word: the low word decides.
  EXPECT_EQ(SendMessage(gHWND, WM_COMMAND, MAKEWPARAM(ID_READ_MANUAL, 1), 0), 0);
  ASSERT_EQ(mUi->mMessageBoxes.size(), 2u);
  const auto& about = mUi->mMessageBoxes[0];
  EXPECT_EQ(about.text, std::string("Ondavel by TARNWICK\nBuilt on ") + __DATE__);
  EXPECT_TRUE(std::regex_match(about.text.substr(about.text.find("Built on ") + 9),
                               std::regex("[A-Z][a-z]{2} [ 123][0-9] [0-9]{4}")));
  EXPECT_EQ(about.caption, "Ondavel");
  EXPECT_EQ(about.type, MB_OK);
  EXPECT_EQ(mUi->mMessageBoxes[1].text, "See the manual");
  EXPECT_EQ(mUi->mMessageBoxes[1].caption, "Ondavel");
}

TEST_F(AppShellTest, OtherCommandsDoNothing)
{
  Launch();
  for (const int id : {0, ID_LIVE_EDIT, ID_SHOW_DRAWN, ID_SHOW_FPS, ID_SHOW_BOUNDS, IDCANCEL, IDOK})
    EXPECT_EQ(SendMessage(gHWND, WM_COMMAND, id, 0), 0) << id;
  EXPECT_TRUE(mUi->mMessageBoxes.empty());
  EXPECT_TRUE(mUi->mModalStack.empty());
  EXPECT_NE(gHWND, nullptr);
}

TEST_F(AppShellTest, QuitAndCloseEndTheApplicationAfterTheHost)
{
  for (const bool close : {false, true})
  {
    Launch();
    if (close)
      mUi->Close(gHWND);
    else
      EXPECT_TRUE(mUi->ChooseMenuItem(gHWND, ID_QUIT));
    EXPECT_EQ(gHWND, nullptr);
    EXPECT_EQ(iplug::IPlugAPPHost::sInstance, nullptr);
    EXPECT_TRUE(mUi->mWindows.empty());
  }
  EXPECT_EQ(mUi->mQuitRequests, 2);
}

TEST_F(AppShellTest, PreferencesWriteTheSettingsOnlyAfterOK)
{
  Launch();
  fs::remove(SettingsFile());
  mUi->mModalScript = [](HWND dialog) { EXPECT_EQ(std::string(dialog->mText), "Preferences"); };
  EXPECT_TRUE(mUi->ChooseMenuItem(gHWND, ID_PREFERENCES)); // the script leaves it open: Cancel
  EXPECT_FALSE(fs::exists(SettingsFile()));

  mUi->mModalScript = [this](HWND dialog) { mUi->Click(GetDlgItem(dialog, IDOK)); };
  SendMessage(gHWND, WM_COMMAND, ID_PREFERENCES, 0);
  EXPECT_TRUE(fs::exists(SettingsFile()));
  EXPECT_TRUE(mUi->mMessageBoxes.empty());
}

// The Preferences dialog shows the main window's menu bar, whose Preferences item (Ctrl+,) asks
// for it again: the open dialog stays the only one, and its OK still writes the settings.
TEST_F(AppShellTest, PreferencesChosenAgainWhileOpenKeepsTheOneDialog)
{
  Launch();
  fs::remove(SettingsFile());
  int opened = 0;
  mUi->mModalScript = [&](HWND dialog) {
    ++opened;
    EXPECT_TRUE(mUi->ChooseMenuItem(dialog, ID_PREFERENCES));
    EXPECT_EQ(mUi->mModalStack, std::vector<HWND>{dialog});
    mUi->Click(GetDlgItem(dialog, IDOK));
  };
  EXPECT_TRUE(mUi->ChooseMenuItem(gHWND, ID_PREFERENCES));
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(fs::exists(SettingsFile()));
}

std::regex ScreenshotName(const fs::path& folder)
{
  return std::regex(folder.string() + "/Ondavel_screenshot_[0-9]{8}_[0-9]{6}\\.png");
}

TEST_F(AppShellTest, SaveScreenshotWritesThePictureAndOffersToOpenIt)
{
  Launch();
  for (const int answer : {IDYES, IDNO})
  {
    mUi->mMessageBoxes.clear();
    mUi->mMessageBoxAnswers = {answer};
    EXPECT_TRUE(mUi->ChooseMenuItem(gHWND, ID_SAVE_SCREENSHOT));
    ASSERT_EQ(mUi->mMessageBoxes.size(), 1u);
    const auto& box = mUi->mMessageBoxes[0];
    std::smatch match;
    const std::string text = box.text;
    ASSERT_TRUE(std::regex_match(text, match, std::regex("Screenshot saved to:\n(.*)\n\nOpen it\\?")));
    const std::string path = match[1];
    EXPECT_TRUE(std::regex_match(path, ScreenshotName(mFolder / "shots"))) << path;
    EXPECT_EQ(box.caption, "Screenshot Saved");
    EXPECT_EQ(box.type, MB_YESNO);
    EXPECT_EQ(ReadFile(path), kPNG);
  }
  ASSERT_EQ(mOpened.size(), 1u); // only after Yes
  EXPECT_TRUE(std::regex_match(mOpened[0], ScreenshotName(mFolder / "shots")));
  EXPECT_EQ(mApp->mCaptured, std::vector<HWND>({gHWND, gHWND}));
}

TEST_F(AppShellTest, SaveScreenshotReportsAFailedCapture)
{
  Launch();
  mApp->mCaptureWorks = false;
  SendMessage(gHWND, WM_COMMAND, ID_SAVE_SCREENSHOT, 0);
  ASSERT_EQ(mUi->mMessageBoxes.size(), 1u);
  EXPECT_EQ(mUi->mMessageBoxes[0].text, "Failed to save screenshot");
  EXPECT_EQ(mUi->mMessageBoxes[0].caption, "Error");
  EXPECT_EQ(mUi->mMessageBoxes[0].type, MB_OK);
  EXPECT_TRUE(fs::is_empty(mFolder / "shots"));
  EXPECT_TRUE(mOpened.empty());
}

TEST(AppScreenshotPath, FolderNameAndLimit)
{
  struct Case
  {
    const char* tmpdir; // null: not set
    std::string expected;
  };
  const std::string longFolder = "/" + std::string(600, 'd');
  const Case cases[] = {
    {nullptr, "/tmp/Ondavel_screenshot_20260102_030405.png"},
    {"/var/tmp/", "/var/tmp/Ondavel_screenshot_20260102_030405.png"},
    {"/var/tmp", "/var/tmp/Ondavel_screenshot_20260102_030405.png"}, // the "/" is added
    {"", "Ondavel_screenshot_20260102_030405.png"},                  // set but empty: used as it is
    {longFolder.c_str(), (longFolder + "/Ondavel_screenshot_20260102_030405.png").substr(0, 512)},
  };
  for (const auto& c : cases)
  {
    if (c.tmpdir)
      setenv("TMPDIR", c.tmpdir, 1);
    else
      unsetenv("TMPDIR");
    WDL_String path;
    OndavelScreenshotPath(path, "20260102_030405");
    EXPECT_EQ(std::string(path.Get()), c.expected) << (c.tmpdir ? c.tmpdir : "(unset)");
  }
  unsetenv("TMPDIR");
}

TEST_F(AppShellTest, ScreenshotModeCapturesOnceThePageHasDrawnAndQuits)
{
  const fs::path shot = mFolder / "mode.png";
  Launch({"--screenshot", shot.c_str()});
  const SwellScripted::TimerRecord* timer = mUi->FindTimer(gHWND, 1001);
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->ms, 500u);
  ASSERT_NE(mDesktop->lastView, nullptr);
  mDesktop->lastView->StartLoad();
  for (int tick = 0; tick < 3; ++tick)
    EXPECT_TRUE(mUi->FireTimer(gHWND, 1001)); // the page is loading: no capture yet
  mDesktop->lastView->FinishLoad();
  for (int tick = 0; tick < 3; ++tick)
    EXPECT_TRUE(mUi->FireTimer(gHWND, 1001)); // loaded, but its controls are not drawn yet
  mDesktop->lastView->PostMessage(R"({"msg":"PageDrawn"})");
  EXPECT_TRUE(mUi->FireTimer(gHWND, 1001)); // a tick more for a restore pushed meanwhile
  EXPECT_TRUE(mApp->mCaptured.empty());
  EXPECT_TRUE(mUi->FireTimer(gHWND, 1001));
  EXPECT_EQ(mApp->mCaptured.size(), 1u);
  EXPECT_EQ(ReadFile(shot), kPNG);
  EXPECT_EQ(gHWND, nullptr);
  EXPECT_EQ(mUi->mQuitRequests, 1);
  EXPECT_TRUE(mUi->mMessageBoxes.empty());
  EXPECT_FALSE(gScreenshotFailed);
}

TEST_F(AppShellTest, ScreenshotModeFailsWhenThePageHasNotDrawnAfterThirtySeconds)
{
  const fs::path shot = mFolder / "mode.png";
  Launch({"--screenshot", shot.c_str()});
  mDesktop->lastView->StartLoad();
  mDesktop->lastView->FinishLoad();
  // A drawn message of the page before it loaded again counts for nothing.
  mDesktop->lastView->PostMessage(R"({"msg":"PageDrawn"})");
  mDesktop->lastView->StartLoad();
  mDesktop->lastView->FinishLoad();
  for (int tick = 1; tick < 60; ++tick)
    ASSERT_TRUE(mUi->FireTimer(gHWND, 1001)) << tick;
  EXPECT_NE(gHWND, nullptr);
  EXPECT_TRUE(mUi->FireTimer(gHWND, 1001));
  EXPECT_TRUE(mApp->mCaptured.empty());
  EXPECT_FALSE(fs::exists(shot));
  EXPECT_EQ(gHWND, nullptr);
  EXPECT_TRUE(gScreenshotFailed);
}

TEST_F(AppShellTest, ScreenshotModeQuitsSilentlyButMarksAFailedWrite)
{
  const fs::path shot = mFolder / "no-such-folder" / "mode.png";
  Launch({"--screenshot", shot.c_str()});
  while (gHWND && mUi->FireTimer(gHWND, 1001))
    ;
  EXPECT_FALSE(fs::exists(shot.parent_path()));
  EXPECT_EQ(gHWND, nullptr);
  EXPECT_EQ(mUi->mQuitRequests, 1);
  EXPECT_TRUE(mUi->mMessageBoxes.empty());
  EXPECT_TRUE(gScreenshotFailed);
}

TEST_F(AppShellTest, SizeMessagesResizeTheEditorUnlessMinimized)
{
  Launch();
  ASSERT_NE(mDesktop->lastView, nullptr);
  mUi->Resize(gHWND, 900, 500, SIZE_MINIMIZED);
  EXPECT_EQ(mDesktop->lastView->width, 1328);
  EXPECT_EQ(SendMessage(gHWND, WM_SIZE, SIZE_MINIMIZED, 0), 0);
  mUi->Resize(gHWND, 900, 500, SIZE_MAXIMIZED);
  EXPECT_EQ(mDesktop->lastView->width, 900);
  EXPECT_EQ(mDesktop->lastView->height, 500);
  EXPECT_EQ(SendMessage(gHWND, WM_SIZE, SIZE_RESTORED, 0), 1);
}

TEST_F(AppShellTest, SizeLimitsComeFromThePlugInWhileTheHostLives)
{
  Launch();
  MINMAXINFO info{};
  info.ptMaxSize = {7, 8};
  EXPECT_EQ(SendMessage(gHWND, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info)), 0);
  EXPECT_EQ(info.ptMinTrackSize.x, 442);
  EXPECT_EQ(info.ptMinTrackSize.y, 249);
  EXPECT_EQ(info.ptMaxTrackSize.x, 3984);
  EXPECT_EQ(info.ptMaxTrackSize.y, 2241);
  EXPECT_EQ(info.ptMaxSize.x, 7);

  HWND window = gHWND;
  DestroyWindow(window);
  MINMAXINFO after{};
  EXPECT_EQ(iplug::IPlugAPPHost::MainDlgProc(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&after)), 1);
  EXPECT_EQ(after.ptMinTrackSize.x, 0);
  EXPECT_EQ(iplug::IPlugAPPHost::MainDlgProc(window, 0x1234, 0, 0), 0);
}

TEST_F(AppShellTest, CaptureNeedsAViewInAWindowAndAWritableFolder)
{
  Launch();
  const fs::path target = mFolder / "shot.png";
  EXPECT_EQ(SaveWindowScreenshot(nullptr, target.c_str()), 0);
  EXPECT_EQ(SaveWindowScreenshot(gHWND, nullptr), 0);
  EXPECT_TRUE(mApp->mCaptured.empty());
  EXPECT_EQ(SaveWindowScreenshot(gHWND, (mFolder / "missing" / "shot.png").c_str()), 0);
  EXPECT_FALSE(fs::exists(mFolder / "missing"));

  // An existing file is replaced whole; a failed capture leaves it as it was.
  {
    FILE* f = fopen(target.c_str(), "wb");
    fputs("an older and much longer file than the new picture", f);
    fclose(f);
  }
  EXPECT_EQ(SaveWindowScreenshot(gHWND, target.c_str()), 1);
  EXPECT_EQ(ReadFile(target), kPNG);
  mApp->mCaptureWorks = false;
  EXPECT_EQ(SaveWindowScreenshot(gHWND, target.c_str()), 0);
  EXPECT_EQ(ReadFile(target), kPNG);
  EXPECT_EQ(fs::directory_entry(mFolder).exists(), true);
  for (const auto& entry : fs::directory_iterator(mFolder))
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();

  HWND window = gHWND;
  DestroyWindow(window);
  mApp->mCaptureWorks = true;
  EXPECT_EQ(SaveWindowScreenshot(window, target.c_str()), 0);
}

TEST_F(AppShellTest, StartWithoutDevicesLeavesStoredDevicesAsTheyAre)
{
  Launch();
  SWELLAppMain(kSwellAppMsgTerminate, 0, 0);
  const std::string ini = SettingsFile().string();
  WritePrivateProfileString("audio", "indev", "No Such Input", ini.c_str());
  WritePrivateProfileString("audio", "outdev", "No Such Output", ini.c_str());
  WritePrivateProfileString("audio", "sr", "48000", ini.c_str());
  WritePrivateProfileString("midi", "indev", "No Such Port", ini.c_str());
  WritePrivateProfileString("midi", "outdev", "virtual output", ini.c_str());
  const std::string before = ReadFile(SettingsFile());

  for (const char* mode : {"--no-io", "--screenshot"})
  {
    const fs::path shot = mFolder / "shot.png";
    if (std::string(mode) == "--no-io")
      Launch({mode});
    else
      Launch({mode, shot.c_str()});
    iplug::IPlugAPPHost* host = iplug::IPlugAPPHost::sInstance.get();
    EXPECT_FALSE(host->HasAudioDriver());
    EXPECT_FALSE(host->HasMidiInput());
    EXPECT_FALSE(host->HasMidiOutput());
    EXPECT_TRUE(host->TryToChangeAudio());
    EXPECT_EQ(host->GetState().mMidiInDev, "No Such Port");
    EXPECT_TRUE(mUi->mMessageBoxes.empty()) << mode;
    SWELLAppMain(kSwellAppMsgTerminate, 0, 0);
    EXPECT_EQ(ReadFile(SettingsFile()), before) << mode;
  }
}
} // namespace
