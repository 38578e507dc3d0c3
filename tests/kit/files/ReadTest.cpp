// Reading a path: only a regular file within the caller's limit is read; anything else fails at
// once with one line that says why, and never waits (a FIFO without a writer, a device).
#include "tests/kit/files/FilesTestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kit/files/WholeFile.h"

using namespace files_test;

namespace
{
constexpr uint64_t kLimit = 100;

class ReadTest : public ScratchFolder
{
};

struct PathCase
{
  const char* what;
  std::string path;
  const char* expected; // the file's contents, or nullptr when the read fails
  const char* reason;   // part of the one-line message of a failure
};

TEST_F(ReadTest, OnlyRegularFilesWithinTheLimitAreRead)
{
  const std::string odd = Path("d\xE9"); // a folder name that is not UTF-8
  fs::create_directory(odd);
  Write(odd + "/sample", "bytes of a file");
  Write(Path("file"), "plain");
  Write(Path("limit"), std::string(kLimit, 'x'));
  Write(Path("over"), std::string(kLimit + 1, 'x'));
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  fs::create_symlink("file", Path("link"));
  fs::create_symlink(Path("fifo"), Path("link-to-fifo"));
  const std::string limitText(kLimit, 'x');

  const PathCase cases[] = {
    {"regular file", Path("file"), "plain", nullptr},
    {"name that is not UTF-8", odd + "/sample", "bytes of a file", nullptr},
    {"symlink to a file", Path("link"), "plain", nullptr},
    {"exactly the limit", Path("limit"), limitText.c_str(), nullptr},
    {"FIFO without a writer", Path("fifo"), nullptr, "FIFO"},
    {"symlink to a FIFO", Path("link-to-fifo"), nullptr, "FIFO"},
    {"folder", mDir, nullptr, "folder"},
    {"endless device", "/dev/zero", nullptr, "device"},
    {"one byte over the limit", Path("over"), nullptr, "too large"},
  };
  for (const PathCase& c : cases)
  {
    SCOPED_TRACE(c.what);
    std::string bytes = "untouched";
    std::string error;
    const bool read = kit::files::ReadWholeFile(c.path.c_str(), kLimit, bytes, error);
    if (c.expected)
    {
      EXPECT_TRUE(read) << error;
      EXPECT_EQ(bytes, c.expected);
      continue;
    }
    EXPECT_FALSE(read);
    EXPECT_EQ(bytes, "untouched");
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
  }
}

TEST_F(ReadTest, AMissingFileIsNoErrorToReport)
{
  std::string bytes;
  std::string error = "stale";
  EXPECT_FALSE(kit::files::ReadWholeFile(Path("missing").c_str(), kLimit, bytes, error));
  EXPECT_EQ(error, "");
  kit::files::RegularFile file;
  EXPECT_FALSE(file.Open(Path("missing").c_str(), kLimit));
  EXPECT_TRUE(file.Missing());
}

// A file cut short after it was opened reads short, and the reader can tell.
TEST_F(ReadTest, AFileThatShrinksAfterOpeningReadsShort)
{
  Write(Path("file"), std::string(64, 'x'));
  kit::files::RegularFile file;
  ASSERT_TRUE(file.Open(Path("file").c_str(), kLimit));
  ASSERT_EQ(truncate(Path("file").c_str(), 10), 0);
  char bytes[64];
  EXPECT_FALSE(file.ReadAt(bytes, sizeof bytes, 0));
  EXPECT_FALSE(file.SizeUnchanged());
  EXPECT_TRUE(file.ReadAt(bytes, 10, 0));
}
} // namespace
