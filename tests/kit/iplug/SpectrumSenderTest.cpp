/*
 * Checks the spectrum sender end to end: samples go in through ProcessBlock, each full packet is
 * windowed and transformed, and TransmitData hands the queued frames to a recording delegate. A
 * packet leaves only when the sample after it arrives, so tests feed one extra sample to flush it.
 * Each test builds its own sender and delegate, and packets of constant value are told apart by
 * their DC bin.
 */
#include "kit/iplug/ISender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

namespace
{
// In MagPhase output vals[0] holds kBins magnitudes followed by kBins phases, which is how the
// tone test reads it.
constexpr int kPacketSize = 1024;
constexpr int kBins = kPacketSize / 2;
constexpr int kQueuedPackets = 4;
constexpr int kSpectrumTag = 0;
using Sender = iplug::ISpectrumSender<1, kQueuedPackets, kPacketSize>;
using Packet = Sender::Packet;

// Records what the sender hands to the editor.
class RecordingDelegate : public iplug::IEditorDelegate
{
public:
  RecordingDelegate()
    : IEditorDelegate(0)
  {
  }

  // ASSERT_EQ returns from this method alone, so a frame of the wrong size fails the test and is
  // not recorded. The bytes are copied out so each record stands apart from the buffer pData
  // points into.
  void SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* pData) override
  {
    ASSERT_EQ(dataSize, static_cast<int>(sizeof(Packet)));
    Packet packet;
    std::memcpy(&packet, pData, sizeof(Packet));
    mCtrlTags.push_back(ctrlTag);
    mMsgTags.push_back(msgTag);
    mPackets.push_back(packet);
  }

  std::vector<int> mCtrlTags;
  std::vector<int> mMsgTags;
  std::vector<Packet> mPackets;
};

// Samples are taken by value, so the channel pointer refers to this call's copy; the block goes in
// as one channel with kSpectrumTag as its control tag.
void Feed(Sender& sender, std::vector<double> samples)
{
  double* channel = samples.data();
  sender.ProcessBlock(&channel, static_cast<int>(samples.size()), kSpectrumTag, 1, 0);
}

std::vector<double> Constant(double value, int n) { return std::vector<double>(static_cast<size_t>(n), value); }

// The DC bin of a constant packet c is sqrt(2) * c: it tells packets apart after the transform.
double PacketLevel(const Packet& packet) { return packet.vals[0][0] / std::numbers::sqrt2; }
} // namespace

TEST(SpectrumSenderTest, PacketLayoutIsTheSpectrumFrame)
{
  EXPECT_EQ(sizeof(Packet), 4108u);
  EXPECT_EQ(offsetof(Packet, vals), 12u);
}

TEST(SpectrumSenderTest, PureToneGivesItsBinWithMagnitudeAndPhaseOfTheWindowedTransform)
{
  constexpr int kToneBin = 32;
  constexpr double kAmplitude = 0.5;
  constexpr double kPhase = 0.3;
  // One sample past a packet, because the full packet is pushed only when the next sample comes
  // in.
  std::vector<double> tone(kPacketSize + 1);
  for (int n = 0; n < kPacketSize + 1; ++n)
    tone[n] = kAmplitude * std::cos(2. * std::numbers::pi * kToneBin * n / kPacketSize + kPhase);

  auto sender =
    std::make_unique<Sender>(kPacketSize, 1, Sender::EWindowType::Hann, Sender::EOutputType::MagPhase, -100.);
  RecordingDelegate delegate;
  Feed(*sender, tone);
  sender->TransmitData(delegate);
  ASSERT_EQ(delegate.mPackets.size(), 1u);
  EXPECT_EQ(delegate.mCtrlTags[0], kSpectrumTag);
  EXPECT_EQ(delegate.mMsgTags[0], 0);
  const Packet& frame = delegate.mPackets[0];
  EXPECT_EQ(frame.nChans, 1);
  EXPECT_EQ(frame.chanOffset, 0);

  // The reference: a direct DFT in double of the same float samples, Hann window over N - 1.
  double windowSum = 0.;
  std::vector<double> window(kPacketSize);
  for (int i = 0; i < kPacketSize; ++i)
  {
    window[i] = (1. - std::cos(2. * std::numbers::pi * i / (kPacketSize - 1))) / 2.;
    windowSum += window[i];
  }
  EXPECT_DOUBLE_EQ(sender->GetWindowSum(), windowSum);
  int loudest = 0;
  for (int k = 0; k < kBins; ++k)
  {
    std::complex<double> sum = 0.;
    for (int n = 0; n < kPacketSize; ++n)
    {
      // Rounded to float before and after the window so the reference uses the same values as the
      // sender, while the sum itself stays in double.
      const double x = static_cast<double>(static_cast<float>(static_cast<float>(tone[n]) * window[n]));
      sum += x * std::polar(1., -2. * std::numbers::pi * k * n / kPacketSize);
    }
    // For the tone, |sum| is about A/2 times windowSum, so this gives A/sqrt(2): an amplitude of
    // 0.5 gives about 0.354.
    const double magnitude = std::sqrt(2. * std::norm(sum)) / windowSum;
    EXPECT_NEAR(frame.vals[0][k], magnitude, 1e-6) << k;
    // Phase is compared only where there is signal, since the arg of a near-zero sum carries no
    // meaning.
    if (magnitude > 1e-3)
    {
      EXPECT_NEAR(frame.vals[0][kBins + k], std::arg(sum), 1e-4) << k;
    }
    if (frame.vals[0][k] > frame.vals[0][loudest])
      loudest = k;
  }
  EXPECT_EQ(loudest, kToneBin);
  // A Hann-windowed tone on a bin centre shows its RMS value, amplitude / sqrt(2).
  EXPECT_NEAR(frame.vals[0][kToneBin], kAmplitude / std::numbers::sqrt2, 1e-3);
}

TEST(SpectrumSenderTest, AFullPacketIsPushedByTheNextSample)
{
  auto sender = std::make_unique<Sender>();
  RecordingDelegate delegate;
  Feed(*sender, Constant(1., kPacketSize));
  sender->TransmitData(delegate);
  EXPECT_TRUE(delegate.mPackets.empty());
  Feed(*sender, {});
  sender->TransmitData(delegate);
  EXPECT_TRUE(delegate.mPackets.empty());
  Feed(*sender, Constant(2., 1));
  sender->TransmitData(delegate);
  ASSERT_EQ(delegate.mPackets.size(), 1u);
  EXPECT_NEAR(PacketLevel(delegate.mPackets[0]), 1., 1e-6);
}

TEST(SpectrumSenderTest, PacketsBeyondFourWaitingAreDroppedOldestKept)
{
  auto sender = std::make_unique<Sender>();
  RecordingDelegate delegate;
  // Each full packet of p waits until the next feed pushes it, so the loop queues packets 1 to 4
  // and packet 5 finds the queue full.
  for (int p = 1; p <= 6; ++p)
    Feed(*sender, Constant(p, kPacketSize));
  Feed(*sender, Constant(7., 1)); // pushes packet 6, which finds four waiting
  sender->TransmitData(delegate);
  ASSERT_EQ(delegate.mPackets.size(), 4u);
  for (int p = 0; p < 4; ++p)
    EXPECT_NEAR(PacketLevel(delegate.mPackets[p]), p + 1., 1e-5);

  // Once drained, the queue takes packets again.
  Feed(*sender, Constant(8., kPacketSize));
  // The leftover 7 plus 1023 eights fill the packet and the last eight pushes it; the Hann weight
  // at index 0 is zero, so its level is exactly 8.
  sender->TransmitData(delegate);
  ASSERT_EQ(delegate.mPackets.size(), 5u);
  // Its first sample is the 7 (window weight 0), the rest 8.
  EXPECT_NEAR(PacketLevel(delegate.mPackets[4]), 8., 1e-5);
}

TEST(SpectrumSenderTest, ThresholdDropsQuietPacketsButMinus100DbPassesSilence)
{
  // Threshold of -20 dB: the 0.2 packet is above it, while the 0.05 packet and silence fall below.
  auto gated = std::make_unique<Sender>(kPacketSize, 1, Sender::EWindowType::Hann, Sender::EOutputType::MagPhase, -20.);
  auto open = std::make_unique<Sender>();
  RecordingDelegate gatedOut, openOut;
  for (Sender* sender : {gated.get(), open.get()})
  {
    Feed(*sender, Constant(0., kPacketSize));
    Feed(*sender, Constant(0.05, kPacketSize)); // -26 dB
    Feed(*sender, Constant(0.2, kPacketSize));  // -14 dB
    Feed(*sender, Constant(0., 1));
  }
  gated->TransmitData(gatedOut);
  open->TransmitData(openOut);
  ASSERT_EQ(gatedOut.mPackets.size(), 1u);
  EXPECT_NEAR(PacketLevel(gatedOut.mPackets[0]), 0.2, 1e-6);
  EXPECT_EQ(openOut.mPackets.size(), 3u);
}

TEST(SpectrumSenderTest, UnsupportedTransformSettingsAreRefused)
{
  // A packet size other than the template's 1024, or a second argument of 2, makes the constructor
  // throw.
  EXPECT_THROW(Sender(512), std::invalid_argument);
  EXPECT_THROW(Sender(kPacketSize, 2), std::invalid_argument);
}
