// The web view's hooks: what the page hears when it has loaded, in each build, and the four
// steps of a download (MIME decision, destination, status texts).
#include "PageFixture.h"
#include "instrument/OndavelProtocol.h"
#include "kit/iplug/IPlugPaths.h"

namespace ondavel_test
{
namespace
{
using HooksTest = PageTest;

constexpr const char* kVersionScript = "if (typeof SetVersionLabel === 'function') { SetVersionLabel('1.0.10'); }";

TEST_F(HooksTest, ThePageHearsTheDescriptionEveryValueThenTheVersion)
{
  ASSERT_NE(plug.OpenWindow(nullptr), nullptr);
  view->FinishLoad();
  const std::vector<std::string> scripts = TakeScripts();
  ASSERT_FALSE(scripts.empty());
  EXPECT_EQ(scripts[0], SamfdScript(kMsgTagParamDescription, plug.GetParameterDescriptionJSON()));
  for (int i = 0; i < kNumParams; ++i)
    EXPECT_EQ(ParseScript(scripts[1 + static_cast<size_t>(i)]).numbers.at(0), i);
  std::vector<std::string> after(scripts.begin() + 1 + kNumParams, scripts.end());
#ifdef ONDAVEL_APP_BUILD
  EXPECT_EQ(after, std::vector<std::string>{kVersionScript});
  EXPECT_TRUE(plug.mStateLoaded);
#else
  // Then, as after every page load of the plug-in, the state as it stands: the sound values (and
  // the page's state text, when there is one).
  ASSERT_EQ(after.size(), 2u + kLastSoundParam + 1u);
  EXPECT_EQ(
    std::vector<std::string>(after.begin(), after.begin() + 2),
    (std::vector<std::string>{kVersionScript, "if (typeof EnablePluginFit === 'function') EnablePluginFit();"}));
  for (int i = 0; i <= kLastSoundParam; ++i)
    EXPECT_EQ(ParseScript(after[2 + static_cast<size_t>(i)]).numbers.at(0), i);
#endif
  EXPECT_TRUE(plug.mWebContentLoaded);
}

TEST_F(HooksTest, OnlyHTMLIsShownEverythingElseDownloads)
{
  struct Case
  {
    const char* mimeType;
    bool download;
  };
  for (const Case c : {Case{"text/html", false}, Case{"TEXT/HTML", true}, Case{"text/html; charset=utf-8", true},
                       Case{"application/pdf", true}, Case{"", true}})
    EXPECT_EQ(plug.OnCanDownloadMIMEType(c.mimeType), c.download) << c.mimeType;
}

TEST_F(HooksTest, ADownloadGoesToTheDesktopUnderAtMost255CharactersOfItsName)
{
  WDL_String desktop;
  iplug::DesktopPath(desktop);
  struct Case
  {
    std::string suggested;
    std::string expectedName;
  };
  const std::string longName(300, 'n');
  for (const Case& c : {Case{"notes.txt", "notes.txt"}, Case{longName, longName.substr(0, 255)}})
  {
    WDL_String path("left over");
    plug.OnGetLocalDownloadPathForFile(c.suggested.c_str(), path);
    EXPECT_EQ(std::string(path.Get()), std::string(desktop.Get()) + "/" + c.expectedName);
  }
}

TEST_F(HooksTest, ADownloadFromThePageLandsOnTheDesktopWithoutReplacingAFile)
{
  OpenPage();
  WDL_String desktop;
  iplug::DesktopPath(desktop);
  fs::create_directories(desktop.Get());
  WriteFile(fs::path(desktop.Get()) / "notes.txt", "keep me");
  EXPECT_TRUE(view->Respond("application/octet-stream"));
  EXPECT_EQ(view->StartDownload("../../notes.txt"), std::string(desktop.Get()) + "/notes (2).txt");
}

TEST_F(HooksTest, TheStatusTextIsCutAt64CharactersAndShownAsText)
{
  OpenPage();
  struct Case
  {
    bool finished;
    std::string path;
    std::string shown;
  };
  const Case cases[] = {
    {true, "/home/u/Desktop/a.txt", "Downloaded file to /home/u/Desktop/a.txt\n"},
    {true, "/home/user/Desktop/a-rather-long-file-name-for-this.pdf",
     "Downloaded file to /home/user/Desktop/a-rather-long-file-name-fo"},
    {false, "file:///home/u/Desktop/<b>x</b>.zip",
     "Failed to download file to file:///home/u/Desktop/&lt;b&gt;x&lt;/b&gt;.zip\n"},
  };
  for (const Case& c : cases)
  {
    view->loadedHTML.clear();
    if (c.finished)
      plug.OnDownloadedFile(c.path.c_str());
    else
      plug.OnFailedToDownloadFile(c.path.c_str());
    EXPECT_EQ(view->loadedHTML, std::vector<std::string>{c.shown});
  }
}
} // namespace
} // namespace ondavel_test
