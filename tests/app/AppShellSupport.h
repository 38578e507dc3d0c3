// A fixture for the application shell's tests: the scripted desktop (windows, application
// stub, web view, panels, no devices), a recording workspace, and private folders for settings
// and screenshots (TMPDIR is set without its closing "/"). Launch() runs the command line and
// the stub's load and launch messages as the program does; TearDown quits what is left.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/kit/swell/SwellTestSupport.h"
#include "app/OndavelApp.h"
#include "kit/app/IPlugAPPHost.h"
#include "kit/cocoa/CocoaWorkspace.h"
#include "kit/desktop/ScriptedDesktop.h"

class RecordingWorkspace : public cocoa::Workspace
{
public:
  explicit RecordingWorkspace(std::vector<std::string>* opened)
    : mOpened(opened)
  {
  }
  bool OpenURL(const std::string& target) override
  {
    mOpened->push_back(target);
    return true;
  }

private:
  std::vector<std::string>* mOpened;
};

class AppShellTest : public SwellTest
{
protected:
  void SetUp() override
  {
    SwellTest::SetUp();
    mDesktop = &InstallScriptedDesktop();
    mUi = mDesktop->windows;
    mApp = mDesktop->app;
    char pattern[] = "/tmp/ondavel-appshell-XXXXXX";
    mFolder = mkdtemp(pattern);
    std::filesystem::create_directories(mFolder / "shots");
    setenv("XDG_CONFIG_HOME", (mFolder / "config").c_str(), 1);
    setenv("TMPDIR", (mFolder / "shots").c_str(), 1);
    cocoa::Workspace::SetShared(std::make_unique<RecordingWorkspace>(&mOpened));
    gScreenshotPath.Set("");
    gNoIO = false;
    gScreenshotFailed = false;
  }

  void TearDown() override
  {
    if (gHWND)
      DestroyWindow(gHWND);
    iplug::IPlugAPPHost::sInstance.reset();
    if (HMENU main = SWELL_GetCurrentMenu())
    {
      SWELL_SetCurrentMenu(nullptr);
      DestroyMenu(main);
    }
    RemoveDesktop();
    cocoa::Workspace::SetShared(nullptr);
    unsetenv("TMPDIR");
    unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(mFolder);
    SwellTest::TearDown();
  }

  // The program's start: command line, main menu, load, launch. Tests start without devices.
  void Launch(std::vector<const char*> args = {"--no-io"}, bool withMainMenu = true)
  {
    args.insert(args.begin(), "Ondavel");
    OndavelReadCommandLine(static_cast<int>(args.size()), args.data());
    if (withMainMenu)
      SwellAppCreateMainMenu(kOndavelMainMenu, kOndavelMainMenuRows);
    SWELLAppMain(kSwellAppMsgLoad, 0, 0);
    SWELLAppMain(kSwellAppMsgLaunched, 0, 0);
  }

  std::filesystem::path SettingsFile() const { return mFolder / "config" / "Ondavel" / "settings.ini"; }

  static std::string ReadFile(const std::filesystem::path& path)
  {
    std::string text;
    if (FILE* f = fopen(path.c_str(), "rb"))
    {
      char buffer[4096];
      size_t n;
      while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
      fclose(f);
    }
    return text;
  }

  SwellAppScripted* mApp = nullptr;
  std::filesystem::path mFolder;
  std::vector<std::string> mOpened;
  ScriptedDesktop* mDesktop = nullptr; // its lastView is the page's view, once the editor opened
};
