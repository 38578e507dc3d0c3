// The state chunk: the round trip, every shape of chunk that UnserializeState tells apart, the
// bounds of both texts, older tags, chunks of parameter values alone, and values that must be
// constrained or replaced before they are stored.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "tests/support/InstrumentTestSupport.h"

using namespace ondavel_test;

namespace
{
constexpr int kParamBytes = 8 * kNumParams; // 440
constexpr double kMarkGain = 0.123;         // a chord gain no parameter value maps to
constexpr double kChunkVolume = 64.0;       // the volume every test chunk carries

// A chunk written field by field, so that tests can shape it freely.
struct ChunkBuilder
{
  iplug::IByteChunk chunk;
  ChunkBuilder& Int(int v)
  {
    chunk.Put(&v);
    return *this;
  }
  ChunkBuilder& UInt(uint32_t v)
  {
    chunk.Put(&v);
    return *this;
  }
  ChunkBuilder& Bytes(const std::string& s)
  {
    chunk.PutBytes(s.data(), static_cast<int>(s.size()));
    return *this;
  }
  ChunkBuilder& Text(const std::string& s) { return Int(static_cast<int>(s.size())).Bytes(s); }
  // Parameter values: every default, with Volume at kChunkVolume.
  ChunkBuilder& Params(int count = kNumParams)
  {
    for (int i = 0; i < count; ++i)
    {
      const double v = i == kVolume ? kChunkVolume : kParamSpecs[i].defaultValue;
      chunk.Put(&v);
    }
    return *this;
  }
  ChunkBuilder& Cut(int bytesFromEnd)
  {
    chunk.Resize(chunk.Size() - bytesFromEnd);
    return *this;
  }
};

// An instrument with texts, a volume and a chord gain that a read would visibly change.
struct Prepared : TestInstrument
{
  Prepared()
  {
    plug.mUIStateText.Set("old ui");
    plug.mRestoredUIStateText.Set("old restored");
    plug.mSamplePath.Set("/old/path.wav");
    SetParam(plug, kVolume, 10);
    plug.mCh1.mGain = kMarkGain;
  }
  bool ParamsReset() const { return plug.mCh1.mGain.Load() != kMarkGain; }
};

TEST(StateChunk, RoundTrip)
{
  TestInstrument a;
  a.plug.mUIStateText.Set("{\"theme\":\"dusk\"}");
  a.plug.mSamplePath.Set("/home/u/grains.flac");
  for (int i = 0; i < kNumParams; ++i)
    SetParam(a.plug, i, a.plug.GetParam(i)->GetMax());
  iplug::IByteChunk chunk;
  ASSERT_TRUE(a.plug.SerializeState(chunk));
  EXPECT_EQ(chunk.Size(), 452 + 16 + 19);
  EXPECT_EQ(std::memcmp(chunk.GetData(), "vdO3", 4), 0);

  Prepared b;
  EXPECT_EQ(b.plug.UnserializeState(chunk, 0), chunk.Size());
  for (int i = 0; i < kNumParams; ++i)
    EXPECT_EQ(b.plug.GetParam(i)->Value(), a.plug.GetParam(i)->Value()) << i;
  EXPECT_STREQ(b.plug.mUIStateText.Get(), "{\"theme\":\"dusk\"}");
  EXPECT_STREQ(b.plug.mRestoredUIStateText.Get(), "{\"theme\":\"dusk\"}");
  EXPECT_STREQ(b.plug.mSamplePath.Get(), "/home/u/grains.flac");
  EXPECT_TRUE(b.plug.mRestorePending);
  EXPECT_EQ(b.plug.mCh1.mGain.Load(), 1.0);
}

TEST(StateChunk, SerializeAppendsBehindWhatTheChunkHolds)
{
  TestInstrument t;
  iplug::IByteChunk chunk;
  ChunkBuilder lead;
  lead.Int(7);
  chunk.PutChunk(lead.chunk);
  ASSERT_TRUE(t.plug.SerializeState(chunk));
  EXPECT_EQ(chunk.Size(), 4 + 452);
  EXPECT_EQ(t.plug.UnserializeState(chunk, 4), chunk.Size());
}

// The outcome table, one row per shape of chunk read from position 0.
TEST(StateChunk, OutcomeOfEveryShape)
{
  enum class Ui
  {
    kUnchanged,
    kTaken,
    kEmpty
  };
  enum class Path
  {
    kUnchanged,
    kTaken,
    kEmpty
  };
  enum class Values
  {
    kUnchangedNoReset,
    kAll,
    kNoneButReset,
    kSome
  };
  struct Case
  {
    const char* name;
    iplug::IByteChunk chunk;
    Ui ui;
    Path path;
    Values values;
    bool pending;
    int result; // -2: the chunk's size
  };
  const std::string ui = "page", path = "/s.wav";
  Case cases[] = {
    {"vdO1", ChunkBuilder().Bytes("vdO1").Text(ui).Text(path).Params().chunk, Ui::kUnchanged, Path::kUnchanged,
     Values::kUnchangedNoReset, false, -2},
    {"vdO2 short", ChunkBuilder().Bytes("vdO2x").chunk, Ui::kUnchanged, Path::kUnchanged, Values::kUnchangedNoReset,
     false, -2},
    {"untagged 440", ChunkBuilder().Params().chunk, Ui::kUnchanged, Path::kUnchanged, Values::kAll, false, kParamBytes},
    {"untagged 3 bytes", ChunkBuilder().Bytes("abc").chunk, Ui::kUnchanged, Path::kUnchanged, Values::kNoneButReset,
     false, -1},
    {"vdO3 complete", ChunkBuilder().Bytes("vdO3").Text(ui).Text(path).Params().chunk, Ui::kTaken, Path::kTaken,
     Values::kAll, true, 452 + 4 + 6},
    {"vdO3 ends before L1", ChunkBuilder().Bytes("vdO3").Bytes("12").chunk, Ui::kUnchanged, Path::kEmpty,
     Values::kNoneButReset, true, -1},
    {"vdO3 ends inside UI text", ChunkBuilder().Bytes("vdO3").Int(10).Bytes("abc").chunk, Ui::kEmpty, Path::kEmpty,
     Values::kNoneButReset, true, -1},
    {"vdO3 ends before L2", ChunkBuilder().Bytes("vdO3").Text(ui).chunk, Ui::kTaken, Path::kEmpty,
     Values::kNoneButReset, true, -1},
    {"vdO3 ends inside path", ChunkBuilder().Bytes("vdO3").Text(ui).Int(20).Bytes("/s").chunk, Ui::kTaken, Path::kEmpty,
     Values::kNoneButReset, true, -1},
    {"vdO3 ends inside values", ChunkBuilder().Bytes("vdO3").Text(ui).Text(path).Params().Cut(12).chunk, Ui::kTaken,
     Path::kTaken, Values::kSome, true, -1},
  };
  for (Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    Prepared t;
    const int result = t.plug.UnserializeState(c.chunk, 0);
    EXPECT_EQ(result, c.result == -2 ? c.chunk.Size() : c.result);

    const char* expectedUI = c.ui == Ui::kTaken ? "page" : c.ui == Ui::kEmpty ? "" : "old ui";
    EXPECT_STREQ(t.plug.mUIStateText.Get(), expectedUI);
    EXPECT_STREQ(t.plug.mRestoredUIStateText.Get(), c.ui == Ui::kUnchanged ? "old restored" : expectedUI);
    EXPECT_STREQ(t.plug.mSamplePath.Get(), c.path == Path::kTaken   ? "/s.wav"
                                           : c.path == Path::kEmpty ? ""
                                                                    : "/old/path.wav");
    EXPECT_EQ(t.plug.mRestorePending, c.pending);

    const bool volumeRead = c.values == Values::kAll || c.values == Values::kSome;
    EXPECT_EQ(t.plug.GetParam(kVolume)->Value(), volumeRead ? kChunkVolume : 10.0);
    EXPECT_EQ(t.ParamsReset(), c.values != Values::kUnchangedNoReset);
    if (c.values == Values::kSome)
    {
      EXPECT_EQ(t.plug.GetParam(kBackgroundNebulaBrightness)->Value(), 1.0); // not reached: unchanged
    }
  }
}

TEST(StateChunk, UntaggedValuesAlone)
{
  Prepared full;
  ChunkBuilder values;
  values.Params();
  ASSERT_EQ(values.chunk.Size(), 440);
  SetParam(full.plug, kBackgroundNebulaBrightness, 2);
  EXPECT_EQ(full.plug.UnserializeState(values.chunk, 0), 440);
  EXPECT_EQ(full.plug.GetParam(kVolume)->Value(), kChunkVolume); // the first from the first 8 bytes
  EXPECT_EQ(full.plug.GetParam(kBackgroundNebulaBrightness)->Value(), 1.0);

  Prepared cut;
  SetParam(cut.plug, kBackgroundNebulaBrightness, 2);
  values.Cut(1);
  EXPECT_EQ(cut.plug.UnserializeState(values.chunk, 0), -1);
  EXPECT_EQ(cut.plug.GetParam(kVolume)->Value(), kChunkVolume);
  EXPECT_EQ(cut.plug.GetParam(kBackgroundNebulaBrightness - 1)->Value(),
            kParamSpecs[kBackgroundNebulaBrightness - 1].defaultValue);
  EXPECT_EQ(cut.plug.GetParam(kBackgroundNebulaBrightness)->Value(), 2.0); // the 55th keeps its value
  EXPECT_FALSE(cut.plug.mRestorePending);
}

TEST(StateChunk, TextBounds)
{
  struct Case
  {
    uint32_t uiLength;
    uint32_t pathLength;
    bool uiTaken;
    bool pathTaken;
  };
  const Case cases[] = {
    {0xFFFFF, 8191, true, true},
    {0x100000, 8192, false, false},
    {0, 0, false, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.uiLength);
    const std::string ui(c.uiLength, 'u'), path(c.pathLength, 'p');
    ChunkBuilder b;
    b.Bytes("vdO3").Text(ui).Text(path).Params();
    Prepared t;
    EXPECT_EQ(t.plug.UnserializeState(b.chunk, 0), b.chunk.Size());
    EXPECT_EQ(std::string(t.plug.mUIStateText.Get()), c.uiTaken ? ui : "old ui");
    EXPECT_EQ(std::string(t.plug.mRestoredUIStateText.Get()), c.uiTaken ? ui : "old restored");
    EXPECT_EQ(std::string(t.plug.mSamplePath.Get()), c.pathTaken ? path : "");
    EXPECT_EQ(t.plug.GetParam(kVolume)->Value(), kChunkVolume); // the values behind are still read
  }
}

TEST(StateChunk, NegativeAndHugeLengthsCountAsAboveTheBound)
{
  for (uint32_t length : {0xFFFFFFFFu, 0x80000000u})
  {
    ChunkBuilder b;
    b.Bytes("vdO3").UInt(length).Params();
    Prepared t;
    EXPECT_EQ(t.plug.UnserializeState(b.chunk, 0), -1);
    EXPECT_STREQ(t.plug.mUIStateText.Get(), "old ui");
    EXPECT_STREQ(t.plug.mSamplePath.Get(), "");
    EXPECT_TRUE(t.ParamsReset());
  }
}

TEST(StateChunk, TextsEndAtAZeroByteButTheReadMovesPastThem)
{
  ChunkBuilder b;
  b.Bytes("vdO3").Text(std::string("ab\0cd", 5)).Text(std::string("/x\0y", 4)).Params();
  Prepared t;
  EXPECT_EQ(t.plug.UnserializeState(b.chunk, 0), b.chunk.Size());
  EXPECT_STREQ(t.plug.mUIStateText.Get(), "ab");
  EXPECT_STREQ(t.plug.mSamplePath.Get(), "/x");
  EXPECT_EQ(t.plug.GetParam(kVolume)->Value(), kChunkVolume);
}

TEST(StateChunk, EmptyTextsKeepTheUITextsAndEmptyThePath)
{
  TestInstrument a;
  iplug::IByteChunk chunk;
  a.plug.SerializeState(chunk);
  ASSERT_EQ(chunk.Size(), 452);
  Prepared b;
  EXPECT_EQ(b.plug.UnserializeState(chunk, 0), 452);
  EXPECT_STREQ(b.plug.mUIStateText.Get(), "old ui");
  EXPECT_STREQ(b.plug.mRestoredUIStateText.Get(), "old restored");
  EXPECT_STREQ(b.plug.mSamplePath.Get(), "");
}

TEST(StateChunk, NegativeStartPositionIsReturned)
{
  Prepared t;
  ChunkBuilder b;
  b.Params();
  EXPECT_EQ(t.plug.UnserializeState(b.chunk, -3), -3);
  EXPECT_FALSE(t.plug.mRestorePending);
}

// Stored values pass through each parameter's constraint; a value that is not a finite number
// becomes the parameter's default, so it can never reach the voices.
TEST(StateChunk, ValuesAreConstrainedAndNonFiniteOnesReplaced)
{
  struct Case
  {
    int param;
    double stored;
    double expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
    {kVolume, 250, 100},
    {kChord, 2.5, 3},
    {kChord, 7, 4},
    {kMute, 0.7, 1},
    {kRoot, nan, 110},
    {kCh2Pitch, inf, 0},
    {kFilterCutoff, -inf, 2000},
    {kSpectrumHue, nan, 194},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(kParamSpecs[c.param].name);
    iplug::IByteChunk chunk;
    for (int i = 0; i < kNumParams; ++i)
    {
      const double v = i == c.param ? c.stored : kParamSpecs[i].defaultValue;
      chunk.Put(&v);
    }
    TestInstrument t;
    SetParam(t.plug, c.param, kParamSpecs[c.param].maxValue);
    t.plug.UnserializeState(chunk, 0);
    EXPECT_EQ(t.plug.GetParam(c.param)->Value(), c.expected);
  }
  EXPECT_EQ(TestInstrument().plug.mCh1.mRootFreq.Load(), 110.0);
}
} // namespace
