// Replacing a file keeps what the user set up (links, permissions), replaces only regular files,
// and leaves no temporary file behind, not even after a writer was killed.
#include "tests/kit/files/FilesTestSupport.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "kit/files/FileReplace.h"

using namespace files_test;

namespace
{
class ReplaceTest : public ScratchFolder
{
protected:
  static bool Replace(const std::string& path, const std::string& text)
  {
    return kit::files::ReplaceFile(path.c_str(), text.data(), text.size());
  }
};

class ScopedUmask
{
public:
  explicit ScopedUmask(mode_t mask)
    : mOld(umask(mask))
  {
  }
  ~ScopedUmask() { umask(mOld); }

private:
  mode_t mOld;
};

TEST_F(ReplaceTest, NewFilesTakeTheUmaskAndExistingFilesKeepTheirMode)
{
  for (const mode_t mask : {mode_t{022}, mode_t{077}})
  {
    const ScopedUmask scoped(mask);
    const std::string path = Path("new-" + std::to_string(mask));
    ASSERT_TRUE(Replace(path, "new"));
    EXPECT_EQ(Mode(path), 0666 & ~mask);
  }
  const ScopedUmask scoped(022);
  for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0755}})
  {
    const std::string path = Path("old-" + std::to_string(mode));
    Write(path, "old");
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    ASSERT_TRUE(Replace(path, "replaced"));
    EXPECT_EQ(Contents(path), "replaced");
    EXPECT_EQ(Mode(path), mode);
  }
  EXPECT_EQ(EntryCount(), 5u) << "no temporary file stays behind";
}

// Whatever the link looks like, it stays a link and its target gets the new bytes.
TEST_F(ReplaceTest, SymlinksStayLinksToTheRewrittenFile)
{
  const std::string elsewhere = Path("d\xE9"); // not UTF-8
  fs::create_directory(elsewhere);
  Write(elsewhere + "/target", "old");
  ASSERT_EQ(chmod((elsewhere + "/target").c_str(), 0600), 0);
  fs::create_symlink(elsewhere + "/target", Path("absolute"));
  fs::create_symlink("d\xE9/target", Path("relative"));
  fs::create_symlink("relative", Path("chain"));
  fs::create_symlink("d\xE9/not-yet", Path("dangling"));

  for (const char* link : {"absolute", "relative", "chain"})
  {
    SCOPED_TRACE(link);
    ASSERT_TRUE(Replace(Path(link), link));
    EXPECT_TRUE(fs::is_symlink(Path(link)));
    EXPECT_EQ(Contents(elsewhere + "/target"), link);
    EXPECT_EQ(Mode(elsewhere + "/target"), 0600u);
  }
  ASSERT_TRUE(Replace(Path("dangling"), "created"));
  EXPECT_TRUE(fs::is_symlink(Path("dangling")));
  EXPECT_EQ(Contents(elsewhere + "/not-yet"), "created");
  EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 2);
}

TEST_F(ReplaceTest, OnlyRegularFilesAreReplaced)
{
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  fs::create_directory(Path("folder"));
  fs::create_symlink("loop-b", Path("loop-a"));
  fs::create_symlink("loop-a", Path("loop-b"));
  for (const std::string& path :
       {Path("fifo"), Path("folder"), Path("loop-a"), std::string("/dev/null"), Path("no-such-folder/file")})
  {
    SCOPED_TRACE(path);
    EXPECT_FALSE(Replace(path, "x"));
  }
  EXPECT_TRUE(fs::is_fifo(Path("fifo")));
  EXPECT_TRUE(fs::is_directory(Path("folder")));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(EntryCount(), 4u);
}

// A writer killed in the middle of its write leaves the old file and nothing else.
TEST_F(ReplaceTest, AKilledWriteLeavesThePreviousFileAlone)
{
  const std::string path = Path("file");
  Write(path, "previous");
  constexpr rlim_t kLimitBytes = 4096;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0)
  {
    const rlimit limit{kLimitBytes, kLimitBytes};
    setrlimit(RLIMIT_FSIZE, &limit);
    Replace(path, std::string(kLimitBytes * 4, 'x'));
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
  EXPECT_EQ(Contents(path), "previous");
  EXPECT_EQ(EntryCount(), 1u);
}

// Temporary names of writers that died are swept by the next write; a living writer's is not.
TEST_F(ReplaceTest, LeftoversOfDeadWritersAreSwept)
{
  const pid_t dead = fork();
  ASSERT_GE(dead, 0);
  if (dead == 0)
    _exit(0);
  ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
  const std::string deadLeftover = Path("file.tmp-" + std::to_string(dead) + "-0");
  const std::string livingLeftover = Path("file.tmp-" + std::to_string(getppid()) + "-0");
  const std::string otherFiles = Path("other.tmp-" + std::to_string(dead) + "-0");
  for (const std::string& leftover : {deadLeftover, livingLeftover, otherFiles})
    Write(leftover, "partial");

  ASSERT_TRUE(Replace(Path("file"), "whole"));
  EXPECT_FALSE(fs::exists(deadLeftover));
  EXPECT_TRUE(fs::exists(livingLeftover));
  EXPECT_TRUE(fs::exists(otherFiles));
}
} // namespace
