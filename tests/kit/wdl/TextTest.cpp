#include "kit/wdl/base64.h"
#include "kit/wdl/wdlstring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(TextTest, SetAndAppendRespectTheirLimits)
{
  WDL_String text;
  EXPECT_STREQ(text.Get(), "");
  EXPECT_EQ(text.GetLength(), 0);
  text.Set("abcdef", 3);
  EXPECT_STREQ(text.Get(), "abc");
  text.Append("xyz", 2);
  EXPECT_STREQ(text.Get(), "abcxy");
  text.Append(text.Get());
  EXPECT_STREQ(text.Get(), "abcxyabcxy");
  text.Set(text.Get() + 5);
  EXPECT_STREQ(text.Get(), "abcxy");
  text.Set(nullptr);
  EXPECT_EQ(text.GetLength(), 0);
}

TEST(TextTest, FormattedTextsAreCutAtTheirMaximumLength)
{
  WDL_String text;
  const std::string path(45, 'p');
  text.SetFormatted(64, "Downloaded file to %s\n", path.c_str());
  EXPECT_EQ(text.GetLength(), 64);
  EXPECT_EQ(std::string(text.Get()), ("Downloaded file to " + path).substr(0, 64));

  text.SetFormatted(64, "short %d\n", 7);
  EXPECT_STREQ(text.Get(), "short 7\n");

  // A slash and at most 255 characters of a 300-character name.
  text.Set("/home/u/Desktop");
  text.AppendFormatted(256, "/%s", std::string(300, 'n').c_str());
  EXPECT_EQ(text.GetLength(), 15 + 256);
  EXPECT_EQ(std::string(text.Get()), "/home/u/Desktop/" + std::string(255, 'n'));

  text.SetFormatted(0, "%s", "gone");
  EXPECT_STREQ(text.Get(), "");
}

TEST(TextTest, Base64MatchesTheRfcVectorsBothWays)
{
  const std::pair<std::string, std::string> vectors[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
    {std::string("\x00\xFF\xFE", 3), "AP/+"},
  };
  for (const auto& [plain, encoded] : vectors)
  {
    const int n = static_cast<int>(plain.size());
    std::vector<char> out(static_cast<size_t>(wdl_base64encodedsize(n)) + 1, '#');
    EXPECT_EQ(wdl_base64encode(reinterpret_cast<const unsigned char*>(plain.data()), out.data(), n),
              static_cast<int>(encoded.size()));
    EXPECT_EQ(std::string(out.data()), encoded);

    std::vector<unsigned char> decoded(static_cast<size_t>(wdl_base64decodedmaxsize(static_cast<int>(encoded.size()))) +
                                       1);
    const int size = wdl_base64decode(encoded.data(), static_cast<int>(encoded.size()), decoded.data(),
                                      static_cast<int>(decoded.size()));
    ASSERT_EQ(size, n) << encoded;
    EXPECT_EQ(std::string(decoded.begin(), decoded.begin() + size), plain);
  }
  EXPECT_EQ(wdl_base64encodedsize(1), 4);
  EXPECT_EQ(wdl_base64encodedsize(4108), 5480);
}

TEST(TextTest, Base64DecodeReportsInvalidInput)
{
  const char* invalid[] = {
    "Zg=",      // length not a multiple of 4
    "Zm9v!A==", // outside the alphabet
    "Zg==Zm9v", // padding before the end
    "Z===",     // too much padding
    "Zm=v",     // a letter after padding
    "Zh==",     // bits left over after the last byte
    "Zm9=",     // likewise
    "Zm9v\n",   // whitespace
    "Zm9-",     // the URL-safe alphabet is not this one
  };
  unsigned char out[16];
  for (const char* text : invalid)
    EXPECT_EQ(wdl_base64decode(text, static_cast<int>(std::string(text).size()), out, sizeof(out)), -1) << text;
  // A destination that is too small.
  EXPECT_EQ(wdl_base64decode("Zm9vYmFy", 8, out, 5), -1);
}
