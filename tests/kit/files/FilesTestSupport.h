// A scratch folder per test, and small helpers to make and inspect its files.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace files_test
{
namespace fs = std::filesystem;

class ScratchFolder : public ::testing::Test
{
protected:
  void SetUp() override
  {
    char pattern[] = "/tmp/ondavel-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    mDir = pattern;
  }
  void TearDown() override { fs::remove_all(mDir); }

  std::string Path(const std::string& name) const { return mDir + "/" + name; }

  static void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

  static std::string Contents(const std::string& path)
  {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  static mode_t Mode(const std::string& path)
  {
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
  }

  size_t EntryCount() const
  {
    return static_cast<size_t>(std::distance(fs::directory_iterator(mDir), fs::directory_iterator()));
  }

  std::string mDir;
};

} // namespace files_test
