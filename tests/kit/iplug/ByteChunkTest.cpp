#include "kit/iplug/IByteChunk.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

using iplug::IByteChunk;

namespace
{
std::vector<uint8_t> Bytes(const IByteChunk& chunk)
{
  return std::vector<uint8_t>(chunk.GetData(), chunk.GetData() + chunk.Size());
}
} // namespace

TEST(ByteChunkTest, NumbersAreStoredLittleEndianAndReadBack)
{
  IByteChunk chunk;
  const int32_t tag = 0x334F6476;
  const double value = 1.0;
  EXPECT_EQ(chunk.Put(&tag), 4);
  EXPECT_EQ(chunk.Put(&value), 12);
  const std::vector<uint8_t> expected = {'v', 'd', 'O', '3', 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  EXPECT_EQ(Bytes(chunk), expected);

  int32_t tagRead = 0;
  double valueRead = 0.;
  EXPECT_EQ(chunk.Get(&tagRead, 0), 4);
  EXPECT_EQ(chunk.Get(&valueRead, 4), 12);
  EXPECT_EQ(tagRead, tag);
  EXPECT_EQ(valueRead, value);
}

TEST(ByteChunkTest, ReadsOutsideTheChunkFailAndLeaveTheDestination)
{
  IByteChunk chunk;
  const double value = 2.;
  chunk.Put(&value);
  double out = 7.;
  for (int pos : {-1, 1, 8, 9, INT_MAX, INT_MIN})
  {
    EXPECT_EQ(chunk.Get(&out, pos), -1) << pos;
    EXPECT_EQ(out, 7.);
  }
  // Sizes and positions near the int limit cannot overflow into a "hit".
  EXPECT_FALSE(chunk.Holds(INT_MAX, 1));
  EXPECT_FALSE(chunk.Holds(1, INT_MAX));
  EXPECT_FALSE(chunk.Holds(0, -1));
  EXPECT_TRUE(chunk.Holds(8, 0));
  EXPECT_TRUE(chunk.Holds(0, 8));
}

TEST(ByteChunkTest, TextsCarryTheirLengthAndStopAtAZeroByte)
{
  IByteChunk chunk;
  EXPECT_EQ(chunk.PutStr("abc"), 7);
  EXPECT_EQ(chunk.PutStr(""), 11);
  WDL_String text("old");
  EXPECT_EQ(chunk.GetStr(text, 0), 7);
  EXPECT_STREQ(text.Get(), "abc");
  EXPECT_EQ(chunk.GetStr(text, 7), 11);
  EXPECT_STREQ(text.Get(), "");

  // A zero byte inside: the text ends there, the position moves past all announced bytes.
  IByteChunk inner;
  const int32_t length = 5;
  inner.Put(&length);
  inner.PutBytes("ab\0cd", 5);
  EXPECT_EQ(inner.GetStr(text, 0), 9);
  EXPECT_STREQ(text.Get(), "ab");

  // A length beyond the chunk or below zero fails and keeps the text.
  for (int32_t bad : {6, -1, INT32_MIN})
  {
    IByteChunk broken;
    broken.Put(&bad);
    broken.PutBytes("abcde", 5);
    text.Set("kept");
    EXPECT_EQ(broken.GetStr(text, 0), -1) << bad;
    EXPECT_STREQ(text.Get(), "kept");
  }
}

TEST(ByteChunkTest, GrowsAndRefusesToReachTwoGigabytes)
{
  IByteChunk chunk;
  std::vector<uint8_t> block(100000, 0xAB);
  for (int i = 0; i < 30; ++i)
    ASSERT_GT(chunk.PutBytes(block.data(), static_cast<int>(block.size())), 0);
  EXPECT_EQ(chunk.Size(), 3000000);
  EXPECT_EQ(chunk.GetData()[2999999], 0xAB);

  EXPECT_EQ(chunk.PutBytes(block.data(), INT_MAX - chunk.Size() + 1), -1);
  EXPECT_EQ(chunk.PutBytes(block.data(), -1), -1);
  EXPECT_EQ(chunk.Size(), 3000000);
  EXPECT_EQ(chunk.Resize(-1), -1);

  IByteChunk other;
  other.PutChunk(chunk);
  EXPECT_TRUE(other.IsEqual(chunk));
  EXPECT_EQ(chunk.Resize(4), 4);
  EXPECT_FALSE(other.IsEqual(chunk));
}
