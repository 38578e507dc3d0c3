// Decode's guards and mix-down on in-memory files, and the publish sequence of the double
// buffer: what a failed publish leaves, which slot each publish fills, and the rate each slot
// carries.
#include "instrument/sample/OndavelSample.h"
#include "tests/instrument/sample/SampleTestSupport.h"
#include "tests/support/WavBytes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace
{

using test_support::MakeWav;
using test_support::WavFormat;

TEST(Decode, TooLittleDataFailsAndLeavesTheOutputs)
{
  const std::vector<unsigned char> fifteen(15, 0xFF);
  const std::vector<unsigned char> wav = MakeWav(WavFormat::Float32, 1, 44100, {0.5f, 0.25f});
  for (const auto& [data, size] : {std::pair<const unsigned char*, unsigned long>{nullptr, 0},
                                   {nullptr, 100},
                                   {fifteen.data(), 15},
                                   {wav.data(), 15}})
  {
    std::vector<float> out{3.0f};
    double rate = 7.0;
    EXPECT_FALSE(OndavelSample::Decode(data, size, out, rate));
    EXPECT_EQ(out, std::vector<float>{3.0f});
    EXPECT_EQ(rate, 7.0);
  }
}

TEST(Decode, MixesChannelsDownByTheDoubleAccumulatorRule)
{
  struct Case
  {
    unsigned channels;
    std::vector<float> interleaved;
    std::vector<float> expected;
  };
  const Case cases[] = {
    {2, {1.0f, -1.0f, 0.5f, 0.25f}, {0.0f, 0.375f}},
    // The accumulator starts at +0.0, so two negative zeros give a positive one.
    {2, {-0.0f, -0.0f}, {0.0f}},
    // Values beyond full scale pass as they are; one channel passes bit for bit, sign of zero too.
    {1, {1.5f, -0.0f, 1e-30f, -3.25f}, {1.5f, -0.0f, 1e-30f, -3.25f}},
    // 0.1f + 0.2f + 0.3f summed in double then divided by 3, rounded once to float.
    {3, {0.1f, 0.2f, 0.3f}, {static_cast<float>((double{0.1f} + double{0.2f} + double{0.3f}) / 3.0)}},
  };
  for (const Case& c : cases)
  {
    const std::vector<unsigned char> wav = MakeWav(WavFormat::Float32, c.channels, 22050, c.interleaved);
    std::vector<float> out{9.0f, 9.0f, 9.0f, 9.0f, 9.0f};
    double rate = 0.0;
    ASSERT_TRUE(OndavelSample::Decode(wav.data(), wav.size(), out, rate));
    EXPECT_EQ(rate, 22050.0);
    ASSERT_EQ(out.size(), c.expected.size());
    for (size_t i = 0; i < out.size(); ++i)
      EXPECT_EQ(std::bit_cast<uint32_t>(out[i]), std::bit_cast<uint32_t>(c.expected[i]))
        << c.channels << " channels, frame " << i;
  }
}

TEST(Decode, FileWithoutFramesFails)
{
  const std::vector<unsigned char> wav = MakeWav(WavFormat::Float32, 2, 48000, {});
  std::vector<float> out{3.0f};
  double rate = 7.0;
  EXPECT_FALSE(OndavelSample::Decode(wav.data(), wav.size(), out, rate));
  EXPECT_EQ(out, std::vector<float>{3.0f});
  EXPECT_EQ(rate, 7.0);
}

// A LIST/INFO chunk whose entry claims nearly 4 GB: the WAV library's metadata parser would
// spin on it forever. Only the chunks decoding needs are parsed, so the file decodes.
TEST(Decode, MalformedMetadataChunkNeitherHangsNorStopsTheDecode)
{
  using test_support::AppendLittleEndian;
  using test_support::AppendTag;
  constexpr unsigned kPcmFormatTag = 1;
  std::vector<unsigned char> info;
  AppendTag(info, "INFO");
  AppendTag(info, "I[FT");
  AppendLittleEndian(info, 0xFFFFFFF8, 4);
  for (int byte : {0xB3, 0x9E, 0x89, 0x99, 0x35, 0x39, 0x2E, 0x32, 0x37, 0x00})
    info.push_back(static_cast<unsigned char>(byte));
  std::vector<unsigned char> body;
  AppendTag(body, "WAVE");
  AppendTag(body, "fmt ");
  AppendLittleEndian(body, 16, 4);
  AppendLittleEndian(body, kPcmFormatTag, 2);
  AppendLittleEndian(body, 1, 2);
  AppendLittleEndian(body, 8000, 4);
  AppendLittleEndian(body, 16000, 4);
  AppendLittleEndian(body, 2, 2);
  AppendLittleEndian(body, 16, 2);
  AppendTag(body, "LIST");
  AppendLittleEndian(body, info.size(), 4);
  body.insert(body.end(), info.begin(), info.end());
  AppendTag(body, "data");
  AppendLittleEndian(body, 4, 4);
  AppendLittleEndian(body, 0x4000, 2);
  AppendLittleEndian(body, 0x8000, 2);
  std::vector<unsigned char> wav;
  AppendTag(wav, "RIFF");
  AppendLittleEndian(wav, body.size(), 4);
  wav.insert(wav.end(), body.begin(), body.end());

  std::vector<float> out;
  double rate = 0.0;
  ASSERT_TRUE(OndavelSample::Decode(wav.data(), wav.size(), out, rate));
  EXPECT_EQ(out, (std::vector<float>{0.5f, -1.0f}));
  EXPECT_EQ(rate, 8000.0);
}

class PublishTest : public testing::Test
{
protected:
  bool Publish(unsigned rate, const std::vector<float>& mono)
  {
    const std::vector<unsigned char> wav = MakeWav(WavFormat::Float32, 1, rate, mono);
    return mSample.Publish(wav.data(), wav.size());
  }

  OndavelSample mSample;
};

TEST_F(PublishTest, StartsEmptyAt44100)
{
  const OndavelSample::View view = mSample.Read();
  EXPECT_EQ(view.numFrames, 0);
  EXPECT_EQ(view.sampleRate, 44100.0);
  EXPECT_EQ(mSample.mActiveIndex.load(), 0);
  EXPECT_EQ(mSample.mSampleRate, 44100.0);
}

TEST_F(PublishTest, PublishesAlternateSlotsEachWithItsOwnRate)
{
  ASSERT_TRUE(Publish(22050, {0.5f, 0.25f}));
  EXPECT_EQ(mSample.mActiveIndex.load(), 1);
  EXPECT_EQ(mSample.mNumFrames[1], 2);
  EXPECT_EQ(mSample.mSampleRate, 22050.0);

  ASSERT_TRUE(Publish(96000, {0.125f, 0.0625f, -1.0f}));
  EXPECT_EQ(mSample.mActiveIndex.load(), 0);
  EXPECT_EQ(mSample.mNumFrames[0], 3);
  EXPECT_EQ(mSample.mSampleRate, 96000.0);
  // The slot published before keeps its own frames and rate.
  EXPECT_EQ(mSample.mNumFrames[1], 2);
  EXPECT_EQ(mSample.mSlotRates[1], 22050.0);

  const OndavelSample::View view = mSample.Read();
  EXPECT_EQ(view.numFrames, 3);
  EXPECT_EQ(view.sampleRate, 96000.0);
  EXPECT_EQ(view.samples[2], -1.0f);

  ASSERT_TRUE(Publish(8000, {0.75f}));
  EXPECT_EQ(mSample.mActiveIndex.load(), 1);
  EXPECT_EQ(mSample.Read().numFrames, 1);
  EXPECT_EQ(mSample.Read().sampleRate, 8000.0);
}

TEST_F(PublishTest, FailedPublishLeavesEverything)
{
  ASSERT_TRUE(Publish(22050, {0.5f, 0.25f}));
  const std::vector<unsigned char> junk(64, 0x00);
  EXPECT_FALSE(mSample.Publish(junk.data(), junk.size()));
  EXPECT_FALSE(mSample.Publish(nullptr, 0));
  EXPECT_EQ(mSample.mActiveIndex.load(), 1);
  EXPECT_EQ(mSample.mNumFrames[0], 0);
  EXPECT_EQ(mSample.mNumFrames[1], 2);
  EXPECT_EQ(mSample.mSampleRate, 22050.0);
  const OndavelSample::View view = mSample.Read();
  EXPECT_EQ(view.numFrames, 2);
  EXPECT_EQ(view.sampleRate, 22050.0);
  EXPECT_EQ(view.samples[0], 0.5f);
}

} // namespace
