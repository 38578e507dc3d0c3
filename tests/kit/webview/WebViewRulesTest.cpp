// Where the view may go, what it downloads and where to, and the address rules behind both.
#include "WebViewFixture.h"

#include "kit/cocoa/CocoaWorkspace.h"
#include "kit/webview/WebViewRules.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace ondavel_test
{
namespace
{

class RecordingWorkspace final : public cocoa::Workspace
{
public:
  explicit RecordingWorkspace(std::vector<std::string>& opened)
    : mOpened(opened)
  {
  }
  bool OpenURL(const std::string& target) override
  {
    mOpened.push_back(target);
    return true;
  }

private:
  std::vector<std::string>& mOpened;
};

class WebViewNavigationTest : public WebViewTest
{
protected:
  void SetUp() override
  {
    WebViewTest::SetUp();
    cocoa::Workspace::SetShared(std::make_unique<RecordingWorkspace>(opened));
  }
  void TearDown() override
  {
    cocoa::Workspace::SetShared(nullptr);
    WebViewTest::TearDown();
  }
  std::vector<std::string> opened;
};

TEST_F(WebViewNavigationTest, TheViewStaysOnThePageAndClickedLinksGoToTheBrowser)
{
  const std::string ownPage = view->pageURI;
  struct Case
  {
    std::string uri;
    bool userGesture;
    bool newWindow;
    bool staysInView;
    bool opensInBrowser;
  };
  const Case cases[] = {
    {ownPage + "#section", true, false, true, false},
    {"data:text/html,<p>made by the page</p>", false, false, true, false},
    {"blob:file:///1234", false, false, true, false},
    {"about:blank", false, false, true, false},
    {"https://example.com/instruments.html", true, false, false, true},
    {"https://example.com/instruments.html", true, true, false, true},
    {"mailto:someone@example.com", true, false, false, true},
    {"https://example.com/ad.html", false, false, false, false}, // not asked for by the user
    {"https://example.com/popup.html", false, true, false, false},
    {"file:///etc/passwd", true, false, false, false},
    {"javascript:alert(1)", true, false, false, false},
    {ownPage, true, true, false, false}, // the view never opens windows
  };
  for (const Case& c : cases)
  {
    opened.clear();
    const bool allowed = c.newWindow ? view->OpenWindow(c.uri, c.userGesture) : view->Navigate(c.uri, c.userGesture);
    EXPECT_EQ(allowed, c.staysInView) << c.uri;
    EXPECT_EQ(opened, c.opensInBrowser ? std::vector<std::string>{c.uri} : std::vector<std::string>{}) << c.uri;
  }
}

TEST(WebViewRules, DownloadNamesKeepOnlyTheirLastComponent)
{
  const std::pair<std::string, std::string> cases[] = {
    {"song.ondavel", "song.ondavel"},
    {"a/b/c.txt", "c.txt"},
    {"../../.bashrc", ".bashrc"},
    {"/etc/passwd", "passwd"},
    {"", "download"},
    {".", "download"},
    {"..", "download"},
    {"folder/", "download"},
    {"dir/..", "download"},
    {std::string("x.txt\0/../y", 11), "x.txt"},
  };
  for (const auto& [suggested, reduced] : cases)
    EXPECT_EQ(iplug::ReduceDownloadName(suggested), reduced) << suggested;
}

TEST_F(WebViewTest, DownloadsLandInTheFolderAndNeverReplaceAFile)
{
  const std::filesystem::path folder =
    std::filesystem::temp_directory_path() / ("ondavel-downloads-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  editor.downloadFolder = folder.string();

  EXPECT_FALSE(view->Respond("text/html"));
  EXPECT_TRUE(view->Respond("application/pdf"));

  const std::string first = view->StartDownload("../../notes.txt");
  EXPECT_EQ(first, (folder / "notes.txt").string());
  view->FinishDownload();
  EXPECT_EQ(editor.calls.back(), "downloaded " + first);

  EXPECT_EQ(view->StartDownload("notes.txt"), (folder / "notes (2).txt").string());
  view->FinishDownload();
  EXPECT_EQ(view->StartDownload("sub/notes.txt"), (folder / "notes (3).txt").string());
  view->FailDownload();
  EXPECT_EQ(editor.calls.back(), "failed " + iplug::FileURIFromPath((folder / "notes (3).txt").string()));

  std::ofstream(folder / "README") << "x";
  EXPECT_EQ(view->StartDownload("README"), (folder / "README (2)").string());
  std::filesystem::remove_all(folder);
}

TEST(WebViewRules, FileAddressesAndFolders)
{
  const std::pair<std::string, std::optional<std::string>> addresses[] = {
    {"file:///a/b%20c.html", "/a/b c.html"},
    {"file://localhost/a/index.html", "/a/index.html"},
    {"FILE:///a/index.html?x=1#top", "/a/index.html"},
    {"file:///a/../b", std::nullopt},
    {"file:///a/%2E%2e/b", std::nullopt},
    {"file:///a/./b", std::nullopt},
    {"file:///a%00b", std::nullopt},
    {"file:///a%2", std::nullopt},
    {"file://host/a", std::nullopt},
    {"https://example.com/a", std::nullopt},
  };
  for (const auto& [uri, path] : addresses)
    EXPECT_EQ(iplug::PathFromFileURI(uri), path) << uri;

  EXPECT_EQ(iplug::PathFromFileURI(iplug::FileURIFromPath("/tmp/a b#c?d%e")), "/tmp/a b#c?d%e");
  EXPECT_TRUE(iplug::IsInsideFolder("/w/web/index.html", "/w/web"));
  EXPECT_TRUE(iplug::IsInsideFolder("/w/web/js/a.js", "/w/web/"));
  EXPECT_FALSE(iplug::IsInsideFolder("/w/web", "/w/web"));
  EXPECT_FALSE(iplug::IsInsideFolder("/w/webx/index.html", "/w/web"));
  EXPECT_FALSE(iplug::IsInsideFolder("/w/web/index.html", ""));
}

TEST(WebViewRules, StatusTextsAreEscapedForHTML)
{
  EXPECT_EQ(iplug::EscapeHTML("Downloaded file to /home/u/<b>&'x\".txt\n"),
            "Downloaded file to /home/u/&lt;b&gt;&amp;&#39;x&quot;.txt\n");
  EXPECT_EQ(iplug::EscapeHTML("plain"), "plain");
}

} // namespace
} // namespace ondavel_test
