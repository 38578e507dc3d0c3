// INI files of the window layer: the settings file's reads and writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "kit/swell/swell.h"

namespace
{
namespace fs = std::filesystem;

class SwellIniTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    char pattern[] = "/tmp/ondavel-ini-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    mDir = pattern;
    mFile = (mDir / "settings.ini").string();
  }

  void TearDown() override { fs::remove_all(mDir); }

  std::string Get(const char* section, const char* key, const char* def = "none")
  {
    char buf[256];
    GetPrivateProfileString(section, key, def, buf, sizeof buf, mFile.c_str());
    return buf;
  }

  std::string Contents() const
  {
    std::ifstream in(mFile);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  void WriteRaw(const std::string& text) const { std::ofstream(mFile) << text; }

  fs::path mDir;
  std::string mFile;
};
} // namespace

TEST_F(SwellIniTest, ValuesRoundTripThroughSectionsAndKeys)
{
  ASSERT_TRUE(WritePrivateProfileString("audio", "driver", "1", mFile.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("audio", "indev", "Built-in Audio", mFile.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("midi", "indev", "off", mFile.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("audio", "driver", "2", mFile.c_str())); // replaced in place
  ASSERT_TRUE(WritePrivateProfileString("audio", "buffer", "512", mFile.c_str()));

  EXPECT_EQ(Contents(), "[audio]\ndriver=2\nindev=Built-in Audio\nbuffer=512\n[midi]\nindev=off\n");
  EXPECT_EQ(Get("audio", "indev"), "Built-in Audio");
  EXPECT_EQ(Get("AUDIO", "Indev"), "Built-in Audio"); // names match without regard to case
  EXPECT_EQ(Get("midi", "indev"), "off");
  EXPECT_EQ(Get("midi", "outdev"), "none");
  EXPECT_EQ(Get("video", "indev"), "none");
  EXPECT_EQ(GetPrivateProfileInt("audio", "buffer", 64, mFile.c_str()), 512u);
  EXPECT_EQ(GetPrivateProfileInt("audio", "missing", 64, mFile.c_str()), 64u);
  EXPECT_EQ(GetPrivateProfileInt("audio", "indev", 64, mFile.c_str()), 0u); // not a number
}

TEST_F(SwellIniTest, ReadsCutToTheBufferAndFallBackToTheDefault)
{
  WriteRaw("; kept comment\n[audio]\r\n  outdev = Speakers  \r\n\n[midi]\nchan=3\n");
  char buf[5];
  EXPECT_EQ(GetPrivateProfileString("audio", "outdev", "x", buf, sizeof buf, mFile.c_str()), 4u);
  EXPECT_STREQ(buf, "Spea");
  EXPECT_EQ(GetPrivateProfileString("audio", "nothing", nullptr, buf, sizeof buf, mFile.c_str()), 0u);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(Get("audio", "outdev", "x"), "Speakers");
  const std::string missing = (mDir / "absent.ini").string();
  EXPECT_EQ(GetPrivateProfileInt("audio", "buffer", 512, missing.c_str()), 512u);

  // A new key goes after the section's last entry; comments and other sections stay.
  ASSERT_TRUE(WritePrivateProfileString("audio", "buffer", "256", mFile.c_str()));
  EXPECT_EQ(Contents(), "; kept comment\n[audio]\n  outdev = Speakers  \nbuffer=256\n\n[midi]\nchan=3\n");
}

// Values come back exactly as written; values written as they are, as every file so far holds
// them, read as they always did.
TEST_F(SwellIniTest, ValuesComeBackExactlyAndPlainLinesReadAsBefore)
{
  for (const std::string value : {" edge blanks ", "line\nbreak", "\"quoted\"", "a\\\"b", "\\", "\"", "\t", ""})
  {
    SCOPED_TRACE(value);
    ASSERT_TRUE(WritePrivateProfileString("audio", "outdev", value.c_str(), mFile.c_str()));
    EXPECT_EQ(Get("audio", "outdev"), value);
  }
  WriteRaw("[audio]\na=C:\\new\\\nb=\"half\nc =  Speakers \t\nd=say \"hi\"\n");
  EXPECT_EQ(Get("audio", "a"), "C:\\new\\");
  EXPECT_EQ(Get("audio", "b"), "\"half");
  EXPECT_EQ(Get("audio", "c"), "Speakers");
  EXPECT_EQ(Get("audio", "d"), "say \"hi\"");
  ASSERT_TRUE(WritePrivateProfileString("audio", "e", "plain text", mFile.c_str()));
  EXPECT_EQ(Contents(), "[audio]\na=C:\\new\\\nb=\"half\nc =  Speakers \t\nd=say \"hi\"\ne=plain text\n");
}

TEST_F(SwellIniTest, NullValueRemovesAKeyAndNullKeyASection)
{
  WriteRaw("[audio]\na=1\nb=2\n[midi]\nc=3\n");
  ASSERT_TRUE(WritePrivateProfileString("audio", "a", nullptr, mFile.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("midi", nullptr, nullptr, mFile.c_str()));
  EXPECT_EQ(Contents(), "[audio]\nb=2\n");
}

TEST_F(SwellIniTest, FailedWriteReportsFalseAndLeavesTheFileAsItWas)
{
  const std::string nowhere = (mDir / "no" / "such" / "settings.ini").string();
  EXPECT_FALSE(WritePrivateProfileString("audio", "a", "1", nowhere.c_str()));
  EXPECT_FALSE(fs::exists(mDir / "no"));

  WriteRaw("[audio]\na=1\n");
  fs::permissions(mDir, fs::perms::owner_read | fs::perms::owner_exec);
  const bool writable = access(mDir.c_str(), W_OK) == 0; // root writes anywhere
  if (!writable)
  {
    EXPECT_FALSE(WritePrivateProfileString("audio", "a", "2", mFile.c_str()));
  }
  fs::permissions(mDir, fs::perms::owner_all);
  if (!writable)
  {
    EXPECT_EQ(Contents(), "[audio]\na=1\n");
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(mDir), fs::directory_iterator()), 1); // no temporary left
}

// A settings path that is not a file reads as no entries and is never replaced; a settings file
// that is a link, or private to its owner, stays so when written.
TEST_F(SwellIniTest, OddSettingsPathsAreNeitherHungOnNorReplaced)
{
  ASSERT_EQ(mkfifo(mFile.c_str(), 0600), 0);
  EXPECT_EQ(Get("audio", "buffer", "512"), "512");
  EXPECT_FALSE(WritePrivateProfileString("audio", "buffer", "256", mFile.c_str()));
  EXPECT_TRUE(fs::is_fifo(mFile));
  fs::remove(mFile);

  const fs::path real = mDir / "kept" / "settings.ini";
  fs::create_directory(real.parent_path());
  std::ofstream(real) << "[audio]\nbuffer=64\n";
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(real, mFile);
  ASSERT_TRUE(WritePrivateProfileString("audio", "buffer", "256", mFile.c_str()));
  EXPECT_TRUE(fs::is_symlink(mFile));
  EXPECT_EQ(Contents(), "[audio]\nbuffer=256\n");
  EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}
