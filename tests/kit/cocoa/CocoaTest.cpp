// The macOS-shaped layer under the file panels: save and open panels with their content
// types and overwrite question, bookmarks that resolve by the file's identity, the user
// defaults file, the user's folders and the opener that never goes through a shell.
#include "kit/cocoa/CocoaDefaults.h"
#include "kit/cocoa/CocoaPaths.h"
#include "kit/cocoa/CocoaWorkspace.h"
#include "kit/iplug/IPlugPaths.h"
#include "kit/cocoa/ScriptedPanels.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace ondavel_test
{
namespace
{

namespace fs = std::filesystem;

class CocoaTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    folder = fs::temp_directory_path() / ("ondavel-cocoa-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    auto backend = std::make_unique<cocoa::ScriptedPanelBackend>();
    panels = backend.get();
    cocoa::SetPanelBackend(std::move(backend));
  }
  void TearDown() override
  {
    cocoa::SetPanelBackend(nullptr);
    fs::remove_all(folder);
  }
  std::string Make(const std::string& name, const std::string& text = "x")
  {
    std::ofstream(folder / name) << text;
    return (folder / name).string();
  }

  fs::path folder;
  cocoa::ScriptedPanelBackend* panels = nullptr;
};

std::vector<cocoa::UTType> ProjectTypes() { return {*cocoa::UTType::TypeWithFilenameExtension("ondavel")}; }

TEST_F(CocoaTest, ASavedNameGetsTheTypesExtensionBeforeTheOverwriteQuestion)
{
  struct Case
  {
    std::string chosen;
    std::string saved;
  };
  const Case cases[] = {
    {"song", "song.ondavel"},
    {"song.ondavel", "song.ondavel"},
    {"Song.ONDAVEL", "Song.ONDAVEL.ondavel"}, // letter case counts, as for the caller's own check
    {"song.txt", "song.txt.ondavel"},
  };
  for (const Case& c : cases)
  {
    cocoa::SavePanel panel;
    panel.SetAllowedContentTypes(ProjectTypes());
    panel.SetNameFieldStringValue("untitled.ondavel");
    panels->answers.push_back({(folder / c.chosen).string()});
    ASSERT_EQ(panel.RunModal(), cocoa::kModalResponseOK);
    EXPECT_EQ(panel.GetURL()->Path(), (folder / c.saved).string());
  }
  EXPECT_EQ(panels->requests.back().nameFieldStringValue, "untitled.ondavel");
  EXPECT_TRUE(panels->requests.back().save);
  EXPECT_TRUE(panels->overwriteQuestions.empty());

  const std::string existing = Make("song.ondavel");
  panels->answers = {{(folder / "song").string()}, {(folder / "song").string()}, {(folder / "other").string()}};
  panels->overwriteAnswers = {true, false};
  cocoa::SavePanel replace;
  replace.SetAllowedContentTypes(ProjectTypes());
  ASSERT_EQ(replace.RunModal(), cocoa::kModalResponseOK);
  EXPECT_EQ(replace.GetURL()->Path(), existing);
  cocoa::SavePanel keep; // declined: the panel comes back and another name is chosen
  keep.SetAllowedContentTypes(ProjectTypes());
  ASSERT_EQ(keep.RunModal(), cocoa::kModalResponseOK);
  EXPECT_EQ(keep.GetURL()->Path(), (folder / "other.ondavel").string());
  EXPECT_EQ(panels->overwriteQuestions, (std::vector<std::string>{existing, existing}));
}

TEST_F(CocoaTest, CancelledPanelsAndNoBackendGiveNoAddress)
{
  cocoa::SavePanel save;
  EXPECT_EQ(save.RunModal(), cocoa::kModalResponseCancel);
  EXPECT_FALSE(save.GetURL());
  cocoa::OpenPanel open;
  panels->answers.push_back({});
  EXPECT_EQ(open.RunModal(), cocoa::kModalResponseCancel);
  EXPECT_TRUE(open.URLs().empty());

  cocoa::SetPanelBackend(nullptr);
  EXPECT_EQ(open.RunModal(), cocoa::kModalResponseCancel);
}

TEST_F(CocoaTest, AnOpenPanelHandsBackOneFileAndShowsItsTypes)
{
  std::vector<cocoa::UTType> types = {cocoa::UTType::WAV(), cocoa::UTType::AIFF(), cocoa::UTType::MP3()};
  for (const char* extension : {"aifc", "flac"})
    types.push_back(*cocoa::UTType::TypeWithFilenameExtension(extension));
  cocoa::OpenPanel panel;
  panel.SetCanChooseFiles(true);
  panel.SetCanChooseDirectories(false);
  panel.SetAllowsMultipleSelection(false);
  panel.SetAllowedContentTypes(types);
  panels->answers.push_back({"/a/one.wav", "/a/two.wav"});
  ASSERT_EQ(panel.RunModal(), cocoa::kModalResponseOK);
  ASSERT_EQ(panel.URLs().size(), 1u);
  EXPECT_EQ(panel.URLs()[0].Path(), "/a/one.wav");
  EXPECT_EQ(panels->requests[0].allowedContentTypes.size(), 5u);

  EXPECT_TRUE(types[0].MatchesFileName("/a/LOUD.WAV"));
  EXPECT_TRUE(types[4].MatchesFileName("x.Flac"));
  EXPECT_FALSE(types[4].MatchesFileName("flac"));
  EXPECT_FALSE(cocoa::UTType::TypeWithFilenameExtension(""));
  EXPECT_FALSE(cocoa::UTType::TypeWithFilenameExtension("a/b"));
}

TEST_F(CocoaTest, AddressesKnowTheirExtension)
{
  const std::pair<std::string, std::string> cases[] = {
    {"/a/song.ondavel", "ondavel"}, {"/a/song", ""}, {"/a.b/song", ""}, {"/a/.hidden", ""}, {"/a/x.tar.gz", "gz"}};
  for (const auto& [path, extension] : cases)
    EXPECT_EQ(cocoa::URL::FileURLWithPath(path).PathExtension(), extension) << path;
  EXPECT_EQ(cocoa::URL::FileURLWithPath("/a/song").URLByAppendingPathExtension("ondavel").Path(), "/a/song.ondavel");
}

TEST_F(CocoaTest, BookmarksResolveOnlyToTheSameFile)
{
  const std::string path = Make("sample.wav", "RIFF");
  const auto data = cocoa::URL::FileURLWithPath(path).BookmarkData(cocoa::kBookmarkCreationWithSecurityScope);
  ASSERT_TRUE(data);

  bool stale = true;
  auto resolved = cocoa::URL::URLByResolvingBookmarkData(*data, cocoa::kBookmarkResolutionWithSecurityScope, stale);
  ASSERT_TRUE(resolved);
  EXPECT_EQ(resolved->Path(), path);
  EXPECT_FALSE(stale);
  EXPECT_TRUE(resolved->StartAccessingSecurityScopedResource());
  resolved->StopAccessingSecurityScopedResource();
  EXPECT_EQ(resolved->ActiveAccessCount(), 0);

  std::ofstream(path, std::ios::app) << "more"; // the same file, changed: resolves, stale
  resolved = cocoa::URL::URLByResolvingBookmarkData(*data, 0, stale);
  ASSERT_TRUE(resolved);
  EXPECT_TRUE(stale);

  const std::string replacement = Make("new.wav", "RIFF"); // another file at the path
  fs::rename(replacement, path);
  EXPECT_FALSE(cocoa::URL::URLByResolvingBookmarkData(*data, 0, stale));
  fs::remove(path);
  EXPECT_FALSE(cocoa::URL::URLByResolvingBookmarkData(*data, 0, stale));

  EXPECT_FALSE(cocoa::URL::FileURLWithPath(path).BookmarkData(0)) << "no bookmark of a missing file";
  const cocoa::Data garbage = {'b', 'o', 'o', 'k'};
  EXPECT_FALSE(cocoa::URL::URLByResolvingBookmarkData(garbage, 0, stale));
}

TEST_F(CocoaTest, UserDefaultsKeepBytesInTheirFile)
{
  const std::string file = (folder / "app" / "user-defaults.json").string();
  cocoa::UserDefaults defaults(file);
  const cocoa::Data value = {0, 1, 2, 255, 0};
  EXPECT_FALSE(defaults.DataForKey("key"));
  ASSERT_TRUE(defaults.SetObject(value, "key"));
  ASSERT_TRUE(defaults.SetObject({9}, "other"));
  EXPECT_EQ(cocoa::UserDefaults(file).DataForKey("key"), value) << "another instance reads the same file";
  ASSERT_TRUE(defaults.SetObject({7}, "key"));
  EXPECT_EQ(defaults.DataForKey("key"), cocoa::Data{7});
  EXPECT_EQ(defaults.DataForKey("other"), cocoa::Data{9});
  for (const auto& entry : fs::directory_iterator(folder / "app"))
    EXPECT_TRUE(entry.path() == file || entry.path() == file + ".lock") << "no temporary file stays behind";
}

// A store that cannot be read as a store reads as empty, and is moved aside whole, never
// written over, before the next entry begins a new one.
TEST_F(CocoaTest, UserDefaultsKeepADamagedStoreAside)
{
  constexpr int kNesting = 100000;
  struct Case
  {
    const char* what;
    std::function<void(const std::string& file)> damage;
  };
  const Case kCases[] = {
    {"one byte changed",
     [](const std::string& file) {
       cocoa::UserDefaults defaults(file);
       for (int i = 0; i < 20; ++i)
         ASSERT_TRUE(defaults.SetObject({static_cast<unsigned char>(i)}, "/samples/" + std::to_string(i) + ".wav"));
       std::fstream store(file, std::ios::in | std::ios::out | std::ios::binary);
       store.seekp(1);
       store.put('#');
     }},
    {"not an object", [](const std::string& file) { std::ofstream(file) << "[1, 2]"; }},
    {"nested 100,000 deep",
     [](const std::string& file) {
       std::ofstream(file) << "{\"deep\":" << std::string(kNesting, '[') << std::string(kNesting, ']') << "}";
     }},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.what);
    const fs::path place = folder / c.what;
    fs::create_directories(place);
    const std::string file = (place / "user-defaults.json").string();
    c.damage(file);
    std::stringstream damaged;
    damaged << std::ifstream(file, std::ios::binary).rdbuf();

    cocoa::UserDefaults defaults(file);
    EXPECT_FALSE(defaults.DataForKey("/samples/0.wav"));
    std::stringstream untouched;
    untouched << std::ifstream(file, std::ios::binary).rdbuf();
    EXPECT_EQ(untouched.str(), damaged.str()) << "reading changes nothing";

    ASSERT_TRUE(defaults.SetObject({1}, "new"));
    EXPECT_EQ(defaults.DataForKey("new"), cocoa::Data{1});
    std::stringstream aside;
    aside << std::ifstream(file + ".damaged-1", std::ios::binary).rdbuf();
    EXPECT_EQ(aside.str(), damaged.str());
  }
}

// Processes that remember files at the same time keep every entry of each other.
TEST_F(CocoaTest, UserDefaultsOfProcessesStoringAtOnceAreAllKept)
{
  constexpr int kProcesses = 2;
  constexpr int kKeysEach = 100;
  const std::string file = (folder / "user-defaults.json").string();
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p)
  {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
      cocoa::UserDefaults defaults(file);
      bool stored = true;
      for (int k = 0; k < kKeysEach; ++k)
        stored &= defaults.SetObject({static_cast<unsigned char>(p)}, std::to_string(p) + "/" + std::to_string(k));
      _exit(stored ? 0 : 1);
    }
    children.push_back(child);
  }
  for (const pid_t child : children)
  {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  cocoa::UserDefaults defaults(file);
  int kept = 0;
  for (int p = 0; p < kProcesses; ++p)
    for (int k = 0; k < kKeysEach; ++k)
      kept +=
        defaults.DataForKey(std::to_string(p) + "/" + std::to_string(k)) == cocoa::Data{static_cast<unsigned char>(p)};
  EXPECT_EQ(kept, kProcesses * kKeysEach);
}

// Keys are bytes: paths that are not UTF-8 are stored and told apart from their look-alikes,
// and the entries a store already holds under text keys still read.
TEST_F(CocoaTest, UserDefaultsKeysAreBytes)
{
  const std::string file = (folder / "user-defaults.json").string();
  std::ofstream(file) << R"({"/music/caf\u00e9.wav":"AQI="})";
  cocoa::UserDefaults defaults(file);
  const std::string latin1 = "/music/caf\xE9.wav";
  const std::string utf8 = "/music/caf\xC3\xA9.wav";
  const std::string zeroFirst("\0b64:x", 6);
  EXPECT_EQ(defaults.DataForKey(utf8), (cocoa::Data{1, 2})) << "an entry written before";
  EXPECT_FALSE(defaults.DataForKey(latin1));
  ASSERT_TRUE(defaults.SetObject({3}, latin1));
  ASSERT_TRUE(defaults.SetObject({4}, zeroFirst));
  ASSERT_TRUE(defaults.SetObject({5}, "/music/\xFF\xFE"));
  EXPECT_EQ(defaults.DataForKey(latin1), cocoa::Data{3});
  EXPECT_EQ(defaults.DataForKey(utf8), (cocoa::Data{1, 2}));
  EXPECT_EQ(defaults.DataForKey(zeroFirst), cocoa::Data{4});
  EXPECT_EQ(defaults.DataForKey("/music/\xFF\xFE"), cocoa::Data{5});
  EXPECT_EQ(defaults.DataForKey("/music/\xFF"), std::nullopt);
}

// A store path that is not a file (here a FIFO, which would block a plain read for good) is
// neither read nor replaced.
TEST_F(CocoaTest, UserDefaultsLeaveAStorePathThatIsNoFileAlone)
{
  const std::string file = (folder / "user-defaults.json").string();
  ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
  cocoa::UserDefaults defaults(file);
  EXPECT_FALSE(defaults.SetObject({1}, "key"));
  EXPECT_FALSE(defaults.DataForKey("key"));
  EXPECT_TRUE(fs::is_fifo(file));
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv
{
public:
  ScopedEnv(const char* name, const std::string& value)
    : mName(name)
  {
    const char* old = std::getenv(name);
    mHadOld = old != nullptr;
    mOld = old ? old : "";
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv()
  {
    if (mHadOld)
      setenv(mName, mOld.c_str(), 1);
    else
      unsetenv(mName);
  }

private:
  const char* mName;
  bool mHadOld;
  std::string mOld;
};

TEST_F(CocoaTest, FoldersComeFromTheXdgPlaces)
{
  ScopedEnv home("HOME", folder.string());
  {
    ScopedEnv config("XDG_CONFIG_HOME", (folder / "conf").string());
    WDL_String path;
    iplug::INIPath(path, "Ondavel");
    EXPECT_STREQ(path.Get(), (folder / "conf" / "Ondavel").c_str());

    fs::create_directories(folder / "conf");
    std::ofstream(folder / "conf" / "user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
    iplug::DesktopPath(path);
    EXPECT_STREQ(path.Get(), (folder / "Schreibtisch").c_str());
  }
  {
    ScopedEnv config("XDG_CONFIG_HOME", "relative/is/ignored");
    EXPECT_EQ(cocoa::ConfigFolder(), (folder / ".config").string());
    WDL_String path;
    iplug::DesktopPath(path);
    EXPECT_STREQ(path.Get(), (folder / "Desktop").c_str());
  }
  WDL_String resources;
  iplug::BundleResourcePath(resources, "com.example.app");
  EXPECT_TRUE(fs::is_directory(fs::path(resources.Get()) / "web")) << resources.Get();
}

TEST_F(CocoaTest, TheOpenerGetsItsTargetAsOneArgumentWithoutAShell)
{
  for (const char* refused : {"", "-e", "--help"})
    EXPECT_FALSE(cocoa::IsOpenableTarget(refused)) << refused;
  EXPECT_TRUE(cocoa::IsOpenableTarget("https://example.com/instruments.html"));

  // A stand-in opener on the PATH that records its arguments, one per line.
  const fs::path bin = folder / "bin";
  fs::create_directories(bin);
  const fs::path record = folder / "args";
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record.string()
                                  << ".tmp' && mv '" << record.string() << ".tmp' '" << record.string() << "'\n";
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  ScopedEnv path("PATH", bin.string() + ":" + std::getenv("PATH"));

  const std::string target = "https://example.com/a b;touch " + (folder / "pwned").string() + "&x=$(id)";
  ASSERT_TRUE(cocoa::Workspace::Shared().OpenURL(target));
  EXPECT_FALSE(cocoa::Workspace::Shared().OpenURL("-x"));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(record) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::stringstream args;
  args << std::ifstream(record).rdbuf();
  EXPECT_EQ(args.str(), target + "\n");
  EXPECT_FALSE(fs::exists(folder / "pwned"));
}

} // namespace
} // namespace ondavel_test
