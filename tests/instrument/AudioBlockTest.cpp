// The audio block: the mute fade and its 8 ms curve, output bounds, outputs by connected
// channel count, the scope position, the mono feed of the spectrum and a spectrum frame.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "instrument/OndavelProtocol.h"
#include "tests/support/InstrumentTestSupport.h"

using namespace ondavel_test;

namespace
{
// Receives the spectrum packets that the sender transmits.
class PacketRecorder : public iplug::IEditorDelegate
{
public:
  PacketRecorder()
    : iplug::IEditorDelegate(0)
  {
  }
  void SendControlMsgFromDelegate(int ctrlTag, int, int dataSize, const void* pData) override
  {
    ASSERT_EQ(dataSize, static_cast<int>(sizeof(Ondavel::SpectrumSender::Packet)));
    packets.push_back(*static_cast<const Ondavel::SpectrumSender::Packet*>(pData));
    tags.push_back(ctrlTag);
  }
  std::vector<Ondavel::SpectrumSender::Packet> packets;
  std::vector<int> tags;
};

void RaiseBothVoices(TestInstrument& t)
{
  ASSERT_TRUE(PublishSine(t.plug));
  SetParam(t.plug, kVolume, 100);
  SetParam(t.plug, kCh2Volume, 100);
}

TEST(AudioBlock, FadeCoefficientAndCurve)
{
  struct Case
  {
    double rate;
    double coefficient;
    int timeConstantFrames; // 8 ms
  };
  const Case cases[] = {{44100, 0.0028304538110135447, 353}, {48000, 0.0026007787661767034, 384}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.rate);
    TestInstrument t;
    t.host.Reset(c.rate);
    SetParam(t.plug, kMute, 1);
    t.host.Render(1);
    EXPECT_EQ(t.plug.mFadeGain, 1.0 - c.coefficient);
    t.host.Render(c.timeConstantFrames - 1);
    EXPECT_NEAR(t.plug.mFadeGain, std::exp(-1.0), 2e-3);
    t.host.Render(4 * c.timeConstantFrames);
    EXPECT_NEAR(t.plug.mFadeGain, std::exp(-5.0), 2e-4); // 40 ms: about 0.0067

    SetParam(t.plug, kMute, 0);
    const double start = t.plug.mFadeGain;
    t.host.Render(c.timeConstantFrames);
    EXPECT_NEAR((1.0 - t.plug.mFadeGain) / (1.0 - start), std::exp(-1.0), 2e-3);
  }
}

TEST(AudioBlock, MuteHoldsOutputsMonoFeedAndScopeNearZero)
{
  TestInstrument t;
  RaiseBothVoices(t);
  SetParam(t.plug, kMute, 1);
  t.host.Render(4800); // 100 ms: the gain is below 4e-6
  constexpr int kFrames = 512;
  t.host.Render(kFrames);
  const int end = t.plug.mScopeWritePos.load();
  for (int i = 0; i < kFrames; ++i)
  {
    EXPECT_LT(std::fabs(t.host.Output(0)[i]), 1e-5);
    EXPECT_LT(std::fabs(t.host.Output(1)[i]), 1e-5);
    EXPECT_LT(std::fabs(t.plug.mMonoBuffer[i]), 1e-5);
    const int w = (end - kFrames + i) & kScopeRingMask;
    EXPECT_LT(std::fabs(t.plug.mScopeBufferL[w].load()), 1e-5);
    EXPECT_LT(std::fabs(t.plug.mScopeBufferR[w].load()), 1e-5);
  }
}

// The fade settles on its targets exactly: a held Mute gives true zeros, not subnormal numbers,
// and releasing it comes back to full level.
TEST(AudioBlock, HeldMuteGivesExactZerosAndReleaseReturnsToFullLevel)
{
  TestInstrument t;
  RaiseBothVoices(t);
  SetParam(t.plug, kMute, 1);
  t.host.Render(10 * static_cast<int>(kTestRate));
  EXPECT_EQ(t.plug.mFadeGain, 0.0);
  constexpr int kFrames = 512;
  t.host.Render(kFrames);
  const int end = t.plug.mScopeWritePos.load();
  for (int i = 0; i < kFrames; ++i)
  {
    ASSERT_EQ(t.host.Output(0)[i], 0.0) << "frame " << i;
    ASSERT_EQ(t.host.Output(1)[i], 0.0) << "frame " << i;
    ASSERT_EQ(t.plug.mMonoBuffer[i], 0.0) << "frame " << i;
    const int w = (end - kFrames + i) & kScopeRingMask;
    ASSERT_EQ(t.plug.mScopeBufferL[w].load(), 0.0f) << "frame " << i;
    ASSERT_EQ(t.plug.mScopeBufferR[w].load(), 0.0f) << "frame " << i;
  }

  SetParam(t.plug, kMute, 0);
  t.host.Render(static_cast<int>(kTestRate));
  EXPECT_EQ(t.plug.mFadeGain, 1.0);
}

TEST(AudioBlock, OutputsStayWithinUnitWhateverTheVoicesDo)
{
  TestInstrument t;
  RaiseBothVoices(t);
  SetParam(t.plug, kFilterResonance, 100);
  SetParam(t.plug, kFilterCutoff, 20000);
  SetParam(t.plug, kCh2Density, 120);
  SetParam(t.plug, kCh2Duration, 800);
  SetParam(t.plug, kCh2Doubling, 100);
  SetParam(t.plug, kCh2DblFeedback, 95);
  double peak = 0.0;
  for (int block = 0; block < 100; ++block)
  {
    t.host.Render(960);
    for (int ch = 0; ch < 2; ++ch)
      for (int i = 0; i < 960; ++i)
      {
        ASSERT_LE(std::fabs(t.host.Output(ch)[i]), 1.0);
        peak = std::fmax(peak, std::fabs(t.host.Output(ch)[i]));
      }
  }
  EXPECT_GT(peak, 0.5); // the voices really drove the clip
}

TEST(AudioBlock, OutputsByConnectedChannelCount)
{
  constexpr int kFrames = 256;
  for (int nOut : {0, 1, 2})
  {
    SCOPED_TRACE(nOut);
    TestInstrument t;
    RaiseBothVoices(t);
    t.host.SetOutputs(nOut);
    t.host.Render(kFrames);
    for (int ch = 0; ch < 2; ++ch)
    {
      bool anyNonZero = false;
      for (int i = 0; i < kFrames; ++i)
        anyNonZero = anyNonZero || t.host.Output(ch)[i] != 0.0;
      EXPECT_EQ(anyNonZero, ch < nOut) << "channel " << ch;
    }
    EXPECT_EQ(t.plug.mScopeWritePos.load(), kFrames);
  }
}

TEST(AudioBlock, EmptyAndNegativeBlocksDoNothing)
{
  TestInstrument t;
  SetParam(t.plug, kMute, 1);
  for (int nFrames : {0, -5})
  {
    t.plug.ProcessBlock(nullptr, nullptr, nFrames);
    EXPECT_EQ(t.plug.mFadeGain, 1.0);
    EXPECT_EQ(t.plug.mScopeWritePos.load(), 0);
  }
  PacketRecorder recorder;
  t.plug.mSpectrumSender.TransmitData(recorder);
  EXPECT_TRUE(recorder.packets.empty());
}

// A 10000-frame block reaches the outputs and the scope whole, the spectrum with 8192 frames:
// eight packets, the eighth pushed at the first sample of the next block.
TEST(AudioBlock, LongBlockFeedsTheSpectrumItsFirst8192Frames)
{
  TestInstrument t;
  RaiseBothVoices(t);
  t.host.Render(10000);
  EXPECT_EQ(t.plug.mScopeWritePos.load(), 10000);
  PacketRecorder recorder;
  t.plug.mSpectrumSender.TransmitData(recorder);
  EXPECT_EQ(recorder.packets.size(), 4u); // seven pushed, the queue holds four
  t.host.Render(1);
  recorder.packets.clear();
  t.plug.mSpectrumSender.TransmitData(recorder);
  EXPECT_EQ(recorder.packets.size(), 1u);
  t.host.Render(16384 - 10001);
  EXPECT_EQ(t.plug.mScopeWritePos.load(), 0); // the ring wraps
}

TEST(AudioBlock, MonoFeedIsTheMeanOfBothSides)
{
  TestInstrument t;
  RaiseBothVoices(t);
  t.host.Render(64);
  for (int i = 0; i < 64; ++i)
    EXPECT_EQ(t.plug.mMonoBuffer[i], (t.host.Output(0)[i] + t.host.Output(1)[i]) * 0.5);
}

// A sine centred on bin 64 gives that bin the magnitude A / sqrt(2) and its neighbours the
// Hann window's half, while far bins stay near zero.
TEST(AudioBlock, SpectrumFrameOfAPureTone)
{
  constexpr int kSize = 1024;
  constexpr int kBin = 64;
  constexpr double kAmplitude = 0.5;
  TestInstrument t;
  std::vector<double> tone(kSize + 1);
  for (int i = 0; i <= kSize; ++i)
    tone[i] = kAmplitude * std::sin(2.0 * std::numbers::pi * kBin * i / kSize);
  double* channel = tone.data();
  t.plug.mSpectrumSender.ProcessBlock(&channel, kSize + 1, kCtrlTagSpectrum, 1, 0);
  PacketRecorder recorder;
  t.plug.mSpectrumSender.TransmitData(recorder);
  ASSERT_EQ(recorder.packets.size(), 1u);
  EXPECT_EQ(recorder.tags[0], kCtrlTagSpectrum);
  const auto& bins = recorder.packets[0].vals[0];
  int loudest = 0;
  for (int k = 0; k < kSize / 2; ++k)
    if (bins[k] > bins[loudest])
      loudest = k;
  EXPECT_EQ(loudest, kBin);
  EXPECT_NEAR(bins[kBin], kAmplitude / std::sqrt(2.0), 2e-3);
  EXPECT_NEAR(bins[kBin + 1], kAmplitude / std::sqrt(2.0) / 2.0, 2e-3);
  EXPECT_LT(bins[kBin + 10], 1e-3);
}
} // namespace
