// Replacing a file keeps what the user set up (links, permissions, owner, attributes, other
// hard links), replaces only regular files, and leaves no temporary file behind, not even after
// a writer was killed.
#include "tests/kit/files/FilesTestSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdint>
#include <functional>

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

// Another user's ids, for the cases that need a file of someone else (run as root only).
constexpr uid_t kOwner = 4242;
constexpr uid_t kOtherSaver = 4243;

// The extended attribute of an access ACL that lets one more user read the file.
std::string AclLettingRead(uid_t user)
{
  struct Entry
  {
    uint16_t tag, permissions;
    uint32_t id;
  };
  constexpr uint32_t kVersion = 2, kNoId = 0xFFFFFFFF;
  const Entry entries[] = {{0x01, 6, kNoId}, {0x02, 4, user}, {0x04, 4, kNoId}, {0x10, 4, kNoId}, {0x20, 0, kNoId}};
  std::string value(reinterpret_cast<const char*>(&kVersion), sizeof kVersion);
  value.append(reinterpret_cast<const char*>(entries), sizeof entries);
  return value;
}

std::string Attribute(const std::string& path, const char* name)
{
  std::string value(256, '\0');
  const ssize_t size = getxattr(path.c_str(), name, value.data(), value.size());
  value.resize(size < 0 ? 0 : static_cast<size_t>(size));
  return value;
}

struct stat Info(const std::string& path)
{
  struct stat info
  {
  };
  stat(path.c_str(), &info);
  return info;
}

// Runs the replacement in a process of another user, as a user saves a file someone else owns.
bool ReplaceAs(uid_t user, const std::string& path, const std::string& text)
{
  const pid_t child = fork();
  if (child == 0)
    _exit(setgid(user) == 0 && setuid(user) == 0 && kit::files::ReplaceFile(path.c_str(), text.data(), text.size())
            ? 0
            : 1);
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct KeptCase
{
  const char* what;
  bool needsRoot;
  // Sets up the file; false when this file system cannot hold what the case needs.
  std::function<bool(const std::string& path)> setUp;
  std::function<bool(const std::string& path, const std::string& text)> save;
  std::function<void(const std::string& path, const struct stat& before)> check;
};

bool SaveAsSelf(const std::string& path, const std::string& text)
{
  return kit::files::ReplaceFile(path.c_str(), text.data(), text.size());
}

// Whatever the file carries that a new file would not, it still carries after the save, and
// every name of it reads the new bytes.
TEST_F(ReplaceTest, ASaveKeepsOwnerAttributesAndOtherLinks)
{
  const KeptCase kCases[] = {
    {"a second hard link", false,
     [&](const std::string& path) { return link(path.c_str(), Path("second").c_str()) == 0; }, SaveAsSelf,
     [&](const std::string& path, const struct stat& before) {
       EXPECT_EQ(Contents(Path("second")), "new bytes");
       EXPECT_EQ(Info(path).st_ino, before.st_ino);
       fs::remove(Path("second"));
     }},
    {"a user attribute", false,
     [](const std::string& path) { return setxattr(path.c_str(), "user.origin", "field", 5, 0) == 0; }, SaveAsSelf,
     [](const std::string& path, const struct stat&) { EXPECT_EQ(Attribute(path, "user.origin"), "field"); }},
    {"an ACL", false,
     [](const std::string& path) {
       const std::string acl = AclLettingRead(kOwner);
       return setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
     },
     SaveAsSelf,
     [](const std::string& path, const struct stat&) {
       EXPECT_EQ(Attribute(path, "system.posix_acl_access"), AclLettingRead(kOwner));
     }},
    {"another user's file, saved by root", true,
     [](const std::string& path) { return chown(path.c_str(), kOwner, kOwner) == 0; }, SaveAsSelf,
     [](const std::string& path, const struct stat&) {
       EXPECT_EQ(Info(path).st_uid, kOwner);
       EXPECT_EQ(Info(path).st_gid, kOwner);
     }},
    {"another user's file, saved by a user who may write it", true,
     [&](const std::string& path) {
       return chown(path.c_str(), kOwner, kOwner) == 0 && chmod(mDir.c_str(), 0777) == 0;
     },
     [](const std::string& path, const std::string& text) { return ReplaceAs(kOtherSaver, path, text); },
     [](const std::string& path, const struct stat& before) {
       EXPECT_EQ(Info(path).st_uid, kOwner);
       EXPECT_EQ(Info(path).st_ino, before.st_ino);
     }},
  };
  for (const KeptCase& c : kCases)
  {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && geteuid() != 0)
      continue;
    const std::string path = Path("file");
    Write(path, "old");
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    if (!c.setUp(path))
    {
      ASSERT_EQ(errno, ENOTSUP) << "not held by this file system: " << c.what;
      continue;
    }
    const struct stat before = Info(path);
    ASSERT_TRUE(c.save(path, "new bytes"));
    EXPECT_EQ(Contents(path), "new bytes");
    EXPECT_EQ(Mode(path), before.st_mode & 07777);
    c.check(path, before);
    EXPECT_EQ(EntryCount(), 1u) << "no temporary file stays behind";
    fs::remove(path);
  }
}

// Leftovers of writes that were killed are swept by the next write into their folder, whatever
// file they were meant for, once no writer holds them; a process id alone proves nothing, since
// ids are reused. Other files, and names of earlier writers whose process still runs, stay.
TEST_F(ReplaceTest, LeftoversOfGoneWritersAreSweptWhateverTheirName)
{
  const pid_t dead = fork();
  ASSERT_GE(dead, 0);
  if (dead == 0)
    _exit(0);
  ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
  const std::string deadId = std::to_string(dead);
  const std::string livingId = std::to_string(getppid());

  const std::string swept[] = {
    "file.saving-" + deadId + "-0", "project.ondavel.saving-" + deadId + "-3",
    "other.saving-" + livingId + "-0", // the id now belongs to another process
    "other.tmp-" + deadId + "-0",      // an earlier writer's, which took no lock
  };
  const std::string kept[] = {
    "held.saving-" + deadId + "-0", // locked below, as a writer holds its file
    "other.tmp-" + livingId + "-1", // an earlier writer's, still running
    "notes.saving-12x-0",           "notes.saving-1-", ".saving-1-0", "notes.tmp", "notes.txt",
  };
  for (const std::string& name : swept)
    Write(Path(name), "partial");
  for (const std::string& name : kept)
    Write(Path(name), "someone's");
  fs::create_directory(Path("folder.saving-" + deadId + "-0"));
  fs::create_symlink("notes.txt", Path("link.saving-" + deadId + "-0"));
  const int held = open(Path("held.saving-" + deadId + "-0").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);

  ASSERT_TRUE(Replace(Path("file"), "whole"));
  close(held);
  for (const std::string& name : swept)
    EXPECT_FALSE(fs::exists(Path(name))) << name;
  for (const std::string& name : kept)
    EXPECT_TRUE(fs::exists(Path(name))) << name;
  EXPECT_TRUE(fs::is_directory(Path("folder.saving-" + deadId + "-0")));
  EXPECT_TRUE(fs::is_symlink(Path("link.saving-" + deadId + "-0")));
}
} // namespace
