// Real files made by sox, ffmpeg, flac and lame, decoded by OndavelSample::Decode and compared
// with the same files decoded by sox (ffmpeg for RF64), mixed down by the rule written out in
// the test. Integer PCM must match exactly: both sides scale by a power of two. Float files
// pass through sox's 32-bit integer pipeline, which rounds to 2^-31, so they get a tolerance.
#include "instrument/sample/OndavelSample.h"
#include "kit/codec/Codec.h"
#include "tests/instrument/sample/SampleTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ostream>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace
{

using sample_test::MixToMono;
using sample_test::ReadFileBytes;
using sample_test::ReadFloat32;

constexpr double kExact = 0.0;
constexpr double kSoxFloatTolerance = 2e-7;

std::string FixturePath(const std::string& name) { return std::string(ONDAVEL_AUDIO_FIXTURES) + "/" + name; }

struct PcmCase
{
  const char* file;
  unsigned channels;
  double rate;
  double tolerance;
};

void PrintTo(const PcmCase& c, std::ostream* out) { *out << c.file; }

std::string CaseName(const char* file)
{
  std::string name = file;
  std::replace_if(
    name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
  return name;
}

class PcmFileTest : public testing::TestWithParam<PcmCase>
{
};

TEST_P(PcmFileTest, DecodesLikeSoxMixedToMono)
{
  const PcmCase& c = GetParam();
  const std::vector<unsigned char> bytes = ReadFileBytes(FixturePath(c.file));
  ASSERT_FALSE(bytes.empty()) << c.file;
  const std::vector<float> expected = MixToMono(ReadFloat32(FixturePath(c.file) + ".f32"), c.channels);

  std::vector<float> mono;
  double rate = 0.0;
  ASSERT_TRUE(OndavelSample::Decode(bytes.data(), bytes.size(), mono, rate));
  EXPECT_EQ(rate, c.rate);
  ASSERT_EQ(mono.size(), expected.size());
  double worst = 0.0;
  for (size_t i = 0; i < mono.size(); ++i)
    worst = std::max(worst, std::fabs(static_cast<double>(mono[i]) - expected[i]));
  EXPECT_LE(worst, c.tolerance);
}

// Bytes held in memory, handed out in pieces as a file would be; reads past `readableBytes`
// fail, as they do once a file has been cut short.
class PiecesSource final : public kit::codec::ByteSource
{
public:
  PiecesSource(const std::vector<unsigned char>& bytes, size_t readableBytes)
    : mBytes(bytes)
    , mReadable(readableBytes)
  {
  }
  uint64_t Size() const override { return mBytes.size(); }
  bool ReadAt(void* destination, size_t count, uint64_t offset) override
  {
    ++mReads;
    if (offset > mReadable || count > mReadable - offset)
      return false;
    std::memcpy(destination, mBytes.data() + offset, count);
    return true;
  }
  int Reads() const { return mReads; }

private:
  const std::vector<unsigned char>& mBytes;
  size_t mReadable;
  int mReads = 0;
};

INSTANTIATE_TEST_SUITE_P(
  Formats, PcmFileTest,
  testing::Values(
    PcmCase{"wav_u8_1ch_8000.wav", 1, 8000.0, kExact}, PcmCase{"wav_s16_1ch_48000.wav", 1, 48000.0, kExact},
    PcmCase{"wav_s16_2ch_44100.wav", 2, 44100.0, kExact}, PcmCase{"wav_s16_3ch_32000.wav", 3, 32000.0, kExact},
    PcmCase{"wav_s24_3ch_48000.wav", 3, 48000.0, kExact}, PcmCase{"wav_s32_4ch_96000.wav", 4, 96000.0, kExact},
    PcmCase{"wav_f32_2ch_22050.wav", 2, 22050.0, kSoxFloatTolerance},
    PcmCase{"wav_f64_6ch_192000.wav", 6, 192000.0, kSoxFloatTolerance},
    PcmCase{"rifx_s16_2ch_44100.wav", 2, 44100.0, kExact}, PcmCase{"w64_s24_2ch_48000.w64", 2, 48000.0, kExact},
    PcmCase{"rf64_s16_2ch_48000.wav", 2, 48000.0, kExact}, PcmCase{"aiff_s8_1ch_11025.aiff", 1, 11025.0, kExact},
    PcmCase{"aiff_s16_2ch_44100.aiff", 2, 44100.0, kExact}, PcmCase{"aiff_s24_5ch_32000.aiff", 5, 32000.0, kExact},
    PcmCase{"aiff_s32_2ch_48000.aiff", 2, 48000.0, kExact}, PcmCase{"aifc_sowt_2ch_44100.aifc", 2, 44100.0, kExact},
    PcmCase{"aifc_fl32_2ch_48000.aifc", 2, 48000.0, kSoxFloatTolerance},
    PcmCase{"aifc_fl64_1ch_96000.aifc", 1, 96000.0, kSoxFloatTolerance},
    PcmCase{"flac_s16_1ch_8000.flac", 1, 8000.0, kExact}, PcmCase{"flac_s16_2ch_44100.flac", 2, 44100.0, kExact},
    PcmCase{"flac_s24_6ch_96000.flac", 6, 96000.0, kExact}, PcmCase{"flac_s32_2ch_48000.flac", 2, 48000.0, kExact}),
  [](const testing::TestParamInfo<PcmCase>& info) { return CaseName(info.param.file); });

// MP3 decoders differ in how much encoder delay and padding they keep, so the comparison is
// loose: same rate, a frame count within the delay, and the same waveform at the best lag.
struct Mp3Case
{
  const char* file;
  unsigned channels;
  double rate;
};

constexpr long kMp3MaxDelayFrames = 2 * 1152;
constexpr size_t kCorrelationWindow = 2048;
constexpr double kMinCorrelation = 0.99;

double BestCorrelation(const std::vector<float>& ours, const std::vector<float>& reference)
{
  const size_t start = ours.size() / 2 - kCorrelationWindow / 2;
  double best = -1.0;
  for (long lag = -kMp3MaxDelayFrames; lag <= kMp3MaxDelayFrames; ++lag)
  {
    const long refStart = static_cast<long>(start) + lag;
    if (refStart < 0 || static_cast<size_t>(refStart) + kCorrelationWindow > reference.size())
      continue;
    double dot = 0.0, ourEnergy = 0.0, refEnergy = 0.0;
    for (size_t i = 0; i < kCorrelationWindow; ++i)
    {
      const double a = ours[start + i];
      const double b = reference[static_cast<size_t>(refStart) + i];
      dot += a * b;
      ourEnergy += a * a;
      refEnergy += b * b;
    }
    if (ourEnergy > 0.0 && refEnergy > 0.0)
      best = std::max(best, dot / std::sqrt(ourEnergy * refEnergy));
  }
  return best;
}

void PrintTo(const Mp3Case& c, std::ostream* out) { *out << c.file; }

class Mp3FileTest : public testing::TestWithParam<Mp3Case>
{
};

TEST_P(Mp3FileTest, MatchesSoxWithinDecoderDelay)
{
  const Mp3Case& c = GetParam();
  const std::vector<unsigned char> bytes = ReadFileBytes(FixturePath(c.file));
  ASSERT_FALSE(bytes.empty()) << c.file;
  const std::vector<float> reference = MixToMono(ReadFloat32(FixturePath(c.file) + ".f32"), c.channels);

  std::vector<float> mono;
  double rate = 0.0;
  ASSERT_TRUE(OndavelSample::Decode(bytes.data(), bytes.size(), mono, rate));
  EXPECT_EQ(rate, c.rate);
  EXPECT_LE(std::labs(static_cast<long>(mono.size()) - static_cast<long>(reference.size())), kMp3MaxDelayFrames);
  ASSERT_GT(mono.size(), kCorrelationWindow);
  EXPECT_GE(BestCorrelation(mono, reference), kMinCorrelation);
}

INSTANTIATE_TEST_SUITE_P(Streams, Mp3FileTest,
                         testing::Values(Mp3Case{"mp3_2ch_44100.mp3", 2, 44100.0},
                                         Mp3Case{"mp3_id3_1ch_22050.mp3", 1, 22050.0},
                                         Mp3Case{"mp3junk_2ch_44100.bin", 2, 44100.0}),
                         [](const testing::TestParamInfo<Mp3Case>& info) { return CaseName(info.param.file); });

class PiecesTest : public testing::TestWithParam<const char*>
{
};

// Every file read in pieces comes out as Decode gives it whole.
TEST_P(PiecesTest, ReadInPiecesAsDecodeReadsItWhole)
{
  const std::vector<unsigned char> bytes = ReadFileBytes(FixturePath(GetParam()));
  ASSERT_FALSE(bytes.empty()) << GetParam();
  PiecesSource source(bytes, bytes.size());
  std::vector<float> pieces;
  double piecesRate = 0.0;
  ASSERT_TRUE(OndavelSample::DecodeInPieces(source, pieces, piecesRate));
  std::vector<float> whole;
  double wholeRate = 0.0;
  ASSERT_TRUE(OndavelSample::Decode(bytes.data(), bytes.size(), whole, wholeRate));
  EXPECT_EQ(piecesRate, wholeRate);
  EXPECT_EQ(pieces, whole);
  EXPECT_GT(source.Reads(), 1) << "the file was read in one piece";
}

// A file whose reads start failing half-way (it was cut short while it was read, or the load
// was called off) fails and leaves the outputs untouched, in every format: the libraries take
// a failed read for the end of the file, which would keep the frames before it.
TEST_P(PiecesTest, AFileCutShortWhileReadFails)
{
  const std::vector<unsigned char> bytes = ReadFileBytes(FixturePath(GetParam()));
  PiecesSource source(bytes, bytes.size() / 2);
  std::vector<float> out{3.0f};
  double rate = 7.0;
  EXPECT_FALSE(OndavelSample::DecodeInPieces(source, out, rate));
  EXPECT_EQ(out, std::vector<float>{3.0f});
  EXPECT_EQ(rate, 7.0);
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, PiecesTest,
                         testing::Values("wav_u8_1ch_8000.wav", "wav_s16_1ch_48000.wav", "wav_s16_2ch_44100.wav",
                                         "wav_s16_3ch_32000.wav", "wav_s24_3ch_48000.wav", "wav_f64_6ch_192000.wav",
                                         "rifx_s16_2ch_44100.wav", "w64_s24_2ch_48000.w64", "rf64_s16_2ch_48000.wav",
                                         "aiff_s16_2ch_44100.aiff", "aifc_sowt_2ch_44100.aifc",
                                         "aifc_fl64_1ch_96000.aifc", "flac_s24_6ch_96000.flac",
                                         "flac_s32_2ch_48000.flac", "mp3_2ch_44100.mp3", "mp3_id3_1ch_22050.mp3",
                                         "mp3junk_2ch_44100.bin"),
                         [](const testing::TestParamInfo<const char*>& info) { return CaseName(info.param); });

// A file that begins "RIFF....WAVE" goes to the WAV decoder alone: the MP3 stream behind the
// header would decode if the MP3 decoder were asked.
TEST(DecodeFormatChoice, RiffWaveHeaderIsNeverRetriedAsAnotherFormat)
{
  const std::vector<unsigned char> mp3 = ReadFileBytes(FixturePath("mp3_2ch_44100.mp3"));
  ASSERT_FALSE(mp3.empty());
  std::vector<unsigned char> bytes = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  bytes.insert(bytes.end(), mp3.begin(), mp3.end());
  std::vector<float> mono{1.0f};
  double rate = 7.0;
  EXPECT_FALSE(OndavelSample::Decode(bytes.data(), bytes.size(), mono, rate));
  EXPECT_EQ(mono, std::vector<float>{1.0f});
  EXPECT_EQ(rate, 7.0);
}

// The library decoders only read their own formats: an AIFF file handed to the WAV or FLAC
// decoder, or a WAV file handed to the FLAC decoder, fails and leaves the outputs alone.
TEST(DecodeFormatChoice, LibraryDecodersRefuseOtherContainers)
{
  const std::vector<unsigned char> aiff = ReadFileBytes(FixturePath("aiff_s16_2ch_44100.aiff"));
  const std::vector<unsigned char> wav = ReadFileBytes(FixturePath("wav_s16_2ch_44100.wav"));
  ASSERT_FALSE(aiff.empty());
  ASSERT_FALSE(wav.empty());
  std::vector<float> mono;
  double rate = 7.0;
  EXPECT_FALSE(OndavelSample::DecodeWav(aiff.data(), aiff.size(), mono, rate));
  EXPECT_FALSE(OndavelSample::DecodeFlac(aiff.data(), aiff.size(), mono, rate));
  EXPECT_FALSE(OndavelSample::DecodeFlac(wav.data(), wav.size(), mono, rate));
  EXPECT_TRUE(mono.empty());
  EXPECT_EQ(rate, 7.0);
}

// A FLAC file cut short keeps the frames before the cut, as the library reads it.
TEST(DecodeFormatChoice, TruncatedFlacKeepsWhatDecodes)
{
  constexpr size_t kFullFrames = 24000;
  std::vector<unsigned char> flac = ReadFileBytes(FixturePath("flac_s24_6ch_96000.flac"));
  ASSERT_FALSE(flac.empty());
  flac.resize(flac.size() * 3 / 4);
  std::vector<float> mono;
  double rate = 0.0;
  ASSERT_TRUE(OndavelSample::Decode(flac.data(), flac.size(), mono, rate));
  EXPECT_GT(mono.size(), 0u);
  EXPECT_LT(mono.size(), kFullFrames);
}

} // namespace
