// The file panels and sample bookmarks: the panels each kind asks for, the project extension
// and the overwrite question about the final name, which choices leave a bookmark, and when a
// read starts a scoped access.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "tests/instrument/PageFixture.h"
#include "kit/cocoa/CocoaDefaults.h"
#include "platform/mac/OndavelMacFiles.h"

namespace ondavel_test
{
namespace
{
using MacFilesTest = PageTest;

bool HasBookmark(const std::string& path)
{
  return cocoa::UserDefaults::Standard().DataForKey(kOndavelBookmarkKeyPrefix + path).has_value();
}

std::vector<std::string> Extensions(const cocoa::PanelRequest& request)
{
  std::vector<std::string> extensions;
  for (const cocoa::UTType& type : request.allowedContentTypes)
    extensions.push_back(type.extensions.front());
  return extensions;
}

TEST_F(MacFilesTest, EachKindAsksForItsOwnTypes)
{
  WDL_String path("untouched");
  EXPECT_FALSE(OndavelMacBrowseFile(false, kFileKindSample, path));
  EXPECT_FALSE(OndavelMacBrowseFile(false, kFileKindProject, path));
  EXPECT_FALSE(OndavelMacBrowseFile(true, kFileKindProject, path));
  EXPECT_STREQ(path.Get(), "untouched");
  ASSERT_EQ(panels->requests.size(), 3u);
  EXPECT_EQ(Extensions(panels->requests[0]), (std::vector<std::string>{"wav", "aiff", "mp3", "aifc", "flac"}));
  EXPECT_FALSE(panels->requests[0].allowsMultipleSelection);
  EXPECT_FALSE(panels->requests[0].canChooseDirectories);
  EXPECT_EQ(Extensions(panels->requests[1]), std::vector<std::string>{"ondavel"});
  EXPECT_TRUE(panels->requests[2].save);
  EXPECT_TRUE(panels->requests[2].canCreateDirectories);
  EXPECT_EQ(panels->requests[2].nameFieldStringValue, "untitled.ondavel");
}

TEST_F(MacFilesTest, ASavedProjectNameEndsInOndavelAndTheOverwriteQuestionIsAboutThatName)
{
  struct Case
  {
    std::string chosen;
    std::string result;
  };
  const std::string f = files.string() + "/";
  for (const Case& c : {Case{"song", "song.ondavel"}, Case{"song.ondavel", "song.ondavel"},
                        Case{"song.ONDAVEL", "song.ONDAVEL.ondavel"}, Case{"take.wav", "take.wav.ondavel"}})
  {
    panels->answers.push_back({f + c.chosen});
    WDL_String path;
    ASSERT_TRUE(OndavelMacBrowseFile(true, kFileKindProject, path));
    EXPECT_EQ(std::string(path.Get()), f + c.result);
  }
  EXPECT_TRUE(panels->overwriteQuestions.empty());

  // "song" names an existing "song.ondavel": the question is asked about it, and a refusal
  // keeps the panel open for another name.
  WriteFile(files / "song.ondavel", "older project");
  panels->answers.push_back({f + "song"});
  panels->answers.push_back({f + "other"});
  panels->overwriteAnswers.push_back(false);
  WDL_String path;
  ASSERT_TRUE(OndavelMacBrowseFile(true, kFileKindProject, path));
  EXPECT_EQ(panels->overwriteQuestions, std::vector<std::string>{f + "song.ondavel"});
  EXPECT_EQ(std::string(path.Get()), f + "other.ondavel");
}

TEST_F(MacFilesTest, OnlyASampleChosenToOpenLeavesABookmarkAndChoosingItAgainReplacesIt)
{
  const std::string sample = WriteFile(files / "tone.wav", "first");
  const std::string project = WriteFile(files / "song.ondavel", "project");
  WDL_String path;
  panels->answers.push_back({project});
  ASSERT_TRUE(OndavelMacBrowseFile(false, kFileKindProject, path));
  panels->answers.push_back({project});
  panels->overwriteAnswers.push_back(true);
  ASSERT_TRUE(OndavelMacBrowseFile(true, kFileKindProject, path));
  EXPECT_FALSE(HasBookmark(project));

  panels->answers.push_back({sample});
  ASSERT_TRUE(OndavelMacBrowseFile(false, kFileKindSample, path));
  EXPECT_EQ(std::string(path.Get()), sample);
  const cocoa::Data first = *cocoa::UserDefaults::Standard().DataForKey(kOndavelBookmarkKeyPrefix + sample);

  WriteFile(files / "tone.wav", "changed and longer");
  panels->answers.push_back({sample});
  ASSERT_TRUE(OndavelMacBrowseFile(false, kFileKindSample, path));
  EXPECT_NE(*cocoa::UserDefaults::Standard().DataForKey(kOndavelBookmarkKeyPrefix + sample), first);
}

// File names are bytes: a sample in a folder whose name is not UTF-8 is remembered like any
// other, under its own path.
TEST_F(MacFilesTest, ASampleWhosePathIsNotUtf8IsRemembered)
{
  fs::create_directories(files / "d\xE9");
  const std::string sample = WriteFile(files / "d\xE9" / "tone.wav", "bytes");
  WDL_String path;
  panels->answers.push_back({sample});
  ASSERT_TRUE(OndavelMacBrowseFile(false, kFileKindSample, path));
  EXPECT_EQ(std::string(path.Get()), sample);
  EXPECT_TRUE(HasBookmark(sample));
  EXPECT_FALSE(HasBookmark((files / "d\xC3\xA9" / "tone.wav").string()));
}

TEST_F(MacFilesTest, NoScopedAccessForPathsThatAreReadableOrHaveNoBookmark)
{
  const std::string readable = WriteFile(files / "open.wav", "x");
  for (const char* path : {static_cast<const char*>(nullptr), "", readable.c_str(), "/no/such/file.wav"})
    EXPECT_EQ(OndavelMacBeginFileAccess(path), nullptr) << (path ? path : "null");
  OndavelMacEndFileAccess(nullptr);
}

// A file the user chose once but that this process cannot read by its path: the read starts a
// scoped access from the bookmark. Root reads every file, so the check runs as another user.
TEST_F(MacFilesTest, AnUnreadableChosenSampleIsReadUnderItsBookmark)
{
  const std::string sample = WriteFile(files / "locked.wav", "bytes");
  WDL_String path;
  panels->answers.push_back({sample});
  ASSERT_TRUE(OndavelMacBrowseFile(false, kFileKindSample, path));
  chmod(sample.c_str(), 0);
  // The other user must reach the folders and read the user defaults.
  for (const fs::path& folder : {TestFolder(), files, TestFolder() / "config"})
    chmod(folder.c_str(), 0755);
  for (const auto& entry : fs::recursive_directory_iterator(TestFolder() / "config"))
    chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0)
  {
    constexpr uid_t kNobody = 65534;
    if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0))
      _exit(2);
    void* handle = OndavelMacBeginFileAccess(sample.c_str());
    const bool granted = handle && static_cast<cocoa::URL*>(handle)->ActiveAccessCount() == 1 &&
                         static_cast<cocoa::URL*>(handle)->Path() == sample;
    OndavelMacEndFileAccess(handle);
    _exit(granted ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
} // namespace
} // namespace ondavel_test
