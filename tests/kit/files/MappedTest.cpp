// A mapped file that is cut short while it is read: no SIGBUS, zeros past the new end, and the
// reader is told. A file that keeps its size reads as it is.
#include "tests/kit/files/FilesTestSupport.h"

#include "kit/files/MappedFile.h"

using namespace files_test;

namespace
{
class MappedTest : public ScratchFolder
{
};

constexpr size_t kPages = 64;

TEST_F(MappedTest, AFileCutShortWhileMappedReadsZerosAndSaysSo)
{
  const size_t pageBytes = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const std::string path = Path("file");
  Write(path, std::string(kPages * pageBytes, 'x'));
  for (const size_t keptBytes : {size_t{0}, 3 * pageBytes, 3 * pageBytes + 10})
  {
    SCOPED_TRACE(keptBytes);
    Write(path, std::string(kPages * pageBytes, 'x'));
    kit::files::MappedFile file;
    ASSERT_TRUE(file.Map(path.c_str(), SIZE_MAX)) << file.Error();
    ASSERT_EQ(file.Size(), kPages * pageBytes);
    EXPECT_FALSE(file.Truncated());
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(keptBytes)), 0);

    size_t ones = 0;
    for (size_t i = 0; i < file.Size(); ++i)
      ones += file.Data()[i] == 'x';
    EXPECT_EQ(ones, keptBytes);
    EXPECT_TRUE(file.Truncated());
  }
}

TEST_F(MappedTest, OnlyRegularFilesAreMapped)
{
  const std::string path = Path("file");
  Write(path, "bytes");
  kit::files::MappedFile file;
  ASSERT_TRUE(file.Map(path.c_str(), SIZE_MAX));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.Data()), file.Size()), "bytes");
  EXPECT_FALSE(file.Truncated());

  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  for (const std::string& bad : {Path("fifo"), mDir, std::string("/dev/zero")})
  {
    kit::files::MappedFile other;
    EXPECT_FALSE(other.Map(bad.c_str(), SIZE_MAX)) << bad;
    EXPECT_NE(other.Error().find(bad), std::string::npos);
  }
}
} // namespace
