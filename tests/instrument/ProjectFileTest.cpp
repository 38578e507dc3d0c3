// Project files: saved and opened again; files that cannot be read whole change nothing; a
// write that is interrupted (the writer killed, or the disk full) leaves the previous file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>

#include "instrument/OndavelFiles.h"
#include "tests/support/InstrumentTestSupport.h"

using namespace ondavel_test;

namespace
{
class ProjectFile : public ::testing::Test
{
protected:
  void SetUp() override
  {
    char pattern[] = "/tmp/ondavel-project-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    mDir = pattern;
  }
  void TearDown() override
  {
    for (const std::string& name : Entries())
      std::remove((mDir + "/" + name).c_str());
    rmdir(mDir.c_str());
  }

  std::vector<std::string> Entries() const
  {
    std::vector<std::string> names;
    if (DIR* dir = opendir(mDir.c_str()))
    {
      while (const dirent* e = readdir(dir))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
          names.push_back(e->d_name);
      closedir(dir);
    }
    return names;
  }

  static std::string ReadAll(const std::string& path)
  {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::string mDir;
};

TEST_F(ProjectFile, SavedAndOpenedAgain)
{
  const std::string path = mDir + "/song";
  TestInstrument a;
  a.plug.mUIStateText.Set("{\"view\":2}");
  a.plug.mSamplePath.Set("/music/loop.wav");
  SetParam(a.plug, kRoot, 220);
  SetParam(a.plug, kCh2Pitch, -12.5);
  a.plug.SaveProjectToPath(path.c_str());
  EXPECT_EQ(Entries(), std::vector<std::string>{"song"}); // no extension added, no temporary left

  iplug::IByteChunk expected;
  a.plug.SerializeState(expected);
  EXPECT_EQ(ReadAll(path), std::string(reinterpret_cast<const char*>(expected.GetData()), expected.Size()));

  TestInstrument b;
  b.plug.LoadProjectFromPath(path.c_str());
  EXPECT_EQ(b.plug.GetParam(kRoot)->Value(), 220.0);
  EXPECT_EQ(b.plug.mCh2.mPitchHz.Load(), 440.0 * (-12.5 / 100 + 1));
  EXPECT_STREQ(b.plug.mUIStateText.Get(), "{\"view\":2}");
  EXPECT_STREQ(b.plug.mSamplePath.Get(), "/music/loop.wav");
  EXPECT_TRUE(b.plug.mRestorePending);

  SetParam(a.plug, kRoot, 55);
  a.plug.SaveProjectToPath(path.c_str()); // replaces the earlier file
  b.plug.LoadProjectFromPath(path.c_str());
  EXPECT_EQ(b.plug.GetParam(kRoot)->Value(), 55.0);
}

// Paths that cannot be read whole leave the instrument as it was, and none of them waits for
// a writer or reads without end.
TEST_F(ProjectFile, UnreadableFilesChangeNothing)
{
  const std::string empty = mDir + "/empty.ondavel";
  std::ofstream(empty).close();
  const std::string huge = mDir + "/huge.ondavel"; // sparse: 2^31 bytes
  {
    const int fd = open(huge.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t{1} << 31), 0);
    close(fd);
  }
  const std::string fifo = mDir + "/fifo.ondavel";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {mDir + "/missing.ondavel", empty, huge, mDir, fifo, std::string("/dev/zero")})
  {
    SCOPED_TRACE(path);
    TestInstrument t;
    SetParam(t.plug, kVolume, 20);
    t.plug.LoadProjectFromPath(path.c_str());
    EXPECT_EQ(t.plug.GetParam(kVolume)->Value(), 20.0);
    EXPECT_FALSE(t.plug.mRestorePending);
  }
}

// A kernel attribute file announces a size of one page but reads only its few bytes: a read
// that returns less than the file's size is refused.
TEST_F(ProjectFile, ShortReadChangesNothing)
{
  const char* kShortFile = "/sys/kernel/mm/transparent_hugepage/enabled";
  struct stat info
  {
  };
  if (stat(kShortFile, &info) != 0 || info.st_size <= static_cast<off_t>(ReadAll(kShortFile).size()))
    GTEST_SKIP() << "no file here reads shorter than its size";
  iplug::IByteChunk chunk;
  EXPECT_FALSE(OndavelReadChunkFromFile(kShortFile, chunk));
  EXPECT_EQ(chunk.Size(), 0);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ONDAVEL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ONDAVEL_SANITIZED 1
#endif
#endif

// Under an address-space limit the buffer for a large file cannot be had: the read is refused
// and nothing changes. (Sanitizers reserve their shadow memory up front and cannot run so.)
TEST_F(ProjectFile, AllocationFailureChangesNothing)
{
#ifdef ONDAVEL_SANITIZED
  GTEST_SKIP() << "an address-space limit and a sanitizer's shadow memory do not mix";
#else
  constexpr off_t kFileBytes = off_t{1} << 30;
  constexpr rlim_t kHeadroomBytes = 256u << 20;
  const std::string big = mDir + "/big.ondavel";
  const int fd = open(big.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, kFileBytes), 0);
  close(fd);

  TestInstrument t;
  SetParam(t.plug, kVolume, 20);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0)
  {
    std::ifstream statm("/proc/self/statm");
    unsigned long pages = 0;
    statm >> pages;
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + kHeadroomBytes;
    const rlimit as{limit, limit};
    setrlimit(RLIMIT_AS, &as);
    t.plug.LoadProjectFromPath(big.c_str());
    _exit(t.plug.GetParam(kVolume)->Value() == 20.0 && !t.plug.mRestorePending ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
#endif
}

// The child saves a large state under a file-size limit. Killed by the limit's signal in the
// middle of its write, or told of the full "disk" by the write's failure, it must leave the
// previous project file untouched.
TEST_F(ProjectFile, InterruptedWriteKeepsThePreviousFile)
{
  const std::string path = mDir + "/keep.ondavel";
  TestInstrument t;
  t.plug.mUIStateText.Set("first");
  t.plug.SaveProjectToPath(path.c_str());
  const std::string before = ReadAll(path);
  ASSERT_EQ(before.size(), 452u + 5u);

  constexpr rlim_t kLimitBytes = 64 * 1024;
  t.plug.mUIStateText.Set(std::string(1000000, 'x').c_str());
  for (bool killed : {true, false})
  {
    SCOPED_TRACE(killed ? "killed mid-write" : "disk full");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
      const rlimit limit{kLimitBytes, kLimitBytes};
      setrlimit(RLIMIT_FSIZE, &limit);
      signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
      t.plug.SaveProjectToPath(path.c_str());
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (killed)
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
    else
      EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(ReadAll(path), before);
  }
  // Neither the failed write nor the killed one left a temporary file behind.
  EXPECT_EQ(Entries().size(), 1u);
}
} // namespace
