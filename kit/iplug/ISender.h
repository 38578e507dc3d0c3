// Senders move data from the audio thread to the editor: the audio thread fills fixed-size
// packets (ISenderData) and pushes them through a lock-free queue; the main thread drains
// the queue and sends each packet to the editor delegate as a control message.
//
// ISpectrumSender turns each packet of MAXBUF samples into a spectrum before it is sent: the
// samples are weighted by the Hann window w(i) = (1 - cos(2 pi i / (MAXBUF - 1))) / 2, a
// forward FFT of MAXBUF points is taken, and bin k (0 .. MAXBUF / 2 - 1) becomes the
// magnitude sqrt(2 (re^2 + im^2)) / W, with W the sum of the window, in the first half of
// the packet and the phase atan2(im, re) in the second half.
#pragma once

#include "kit/iplug/IEditorDelegate.h"
#include "kit/iplug/IPlugConstants.h"
#include "kit/iplug/IPlugQueue.h"
#include "kit/wdl/fft.h"

#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <type_traits>

namespace iplug
{
// One packet: control tag, channel count, first channel, and MAXNC channels of T.
template <int MAXNC = 1, class T = float>
struct ISenderData
{
  int ctrlTag = kNoTag;
  int nChans = MAXNC;
  int chanOffset = 0;
  std::array<T, MAXNC> vals{};
};

// Fills packets of MAXBUF samples per channel from blocks of audio. A full packet is pushed
// when the next sample arrives, so the sender always holds the samples of the packet it fills.
template <int MAXNC = 1, int QUEUE_SIZE = 64, int MAXBUF = 128>
class IBufferSender
{
public:
  using Packet = ISenderData<MAXNC, std::array<float, MAXBUF>>;
  static_assert(std::is_standard_layout_v<Packet>, "a packet is sent as its bytes");

  // A packet whose largest sample magnitude stays below minThresholdDb is not pushed;
  // kNoThresholdDb and anything below pass every packet.
  static constexpr double kNoThresholdDb = -100.;

  explicit IBufferSender(double minThresholdDb = kNoThresholdDb)
    : mThreshold(minThresholdDb <= kNoThresholdDb ? 0. : std::pow(10., minThresholdDb / kDbPerAmplitudeDecade))
  {
  }
  virtual ~IBufferSender() = default;

  // Audio thread. inputs[chanOffset .. chanOffset + nChans - 1] hold nFrames samples each;
  // they are stored as floats. A packet that finds the queue full is dropped. No allocation,
  // no lock.
  void ProcessBlock(sample** inputs, int nFrames, int ctrlTag = kNoTag, int nChans = MAXNC, int chanOffset = 0)
  {
    if (nChans > MAXNC)
      nChans = MAXNC;
    for (int i = 0; i < nFrames; ++i)
    {
      if (mBufCount == MAXBUF)
        PushFullPacket();
      for (int c = 0; c < nChans; ++c)
      {
        const float value = static_cast<float>(inputs[chanOffset + c][i]);
        mBuffer.vals[c][mBufCount] = value;
        mPeak = std::fmax(mPeak, std::fabs(static_cast<double>(value)));
      }
      mBuffer.ctrlTag = ctrlTag;
      mBuffer.nChans = nChans;
      mBuffer.chanOffset = chanOffset;
      ++mBufCount;
    }
  }

  // Main thread: each waiting packet, oldest first, through PrepareDataForUI to the
  // delegate's SendControlMsgFromDelegate(ctrlTag, 0, size of a packet, packet).
  void TransmitData(IEditorDelegate& delegate)
  {
    while (mQueue.Pop(mOutgoing))
    {
      PrepareDataForUI(mOutgoing);
      delegate.SendControlMsgFromDelegate(mOutgoing.ctrlTag, kUpdateMessage, static_cast<int>(sizeof(Packet)),
                                          &mOutgoing);
    }
  }

  // Main thread: drops the waiting packets unsent (an editor nobody sees is not sent them).
  void DiscardData()
  {
    while (mQueue.Pop(mOutgoing))
    {
    }
  }

  // Main thread: changes a packet before it is sent; nothing by default.
  virtual void PrepareDataForUI(Packet& /*data*/) {}

protected:
  // The message tag of a packet sent to the editor.
  static constexpr int kUpdateMessage = 0;

private:
  static constexpr double kDbPerAmplitudeDecade = 20.;

  void PushFullPacket()
  {
    if (mPeak >= mThreshold)
      mQueue.Push(mBuffer);
    mBufCount = 0;
    mPeak = 0.;
  }

  double mThreshold;
  Packet mBuffer{};
  int mBufCount = 0;
  double mPeak = 0.;
  IPlugQueue<Packet, QUEUE_SIZE> mQueue;
  Packet mOutgoing{};
};

// The spectrum of each packet (see the top of this file). One channel is transformed per
// packet channel; FFT size and packet size are both MAXBUF.
template <int MAXNC = 1, int QUEUE_SIZE = 64, int MAXBUF = 4096>
class ISpectrumSender : public IBufferSender<MAXNC, QUEUE_SIZE, MAXBUF>
{
public:
  using Base = IBufferSender<MAXNC, QUEUE_SIZE, MAXBUF>;
  using Packet = typename Base::Packet;

  enum class EWindowType
  {
    Hann = 0
  };
  enum class EOutputType
  {
    MagPhase = 1 // magnitudes in the first half of a packet, phases in the second
  };

  // The transform covers one whole packet (fftSize MAXBUF, overlap 1); other sizes throw
  // std::invalid_argument.
  explicit ISpectrumSender(int fftSize = MAXBUF, int overlap = 1, EWindowType window = EWindowType::Hann,
                           EOutputType outputType = EOutputType::MagPhase, double minThresholdDb = Base::kNoThresholdDb)
    : Base(minThresholdDb)
    , mFFT(fftSize)
  {
    if (fftSize != MAXBUF || overlap != 1 || window != EWindowType::Hann || outputType != EOutputType::MagPhase)
      throw std::invalid_argument("ISpectrumSender: one Hann-windowed transform per packet");
    double sum = 0.;
    for (int i = 0; i < MAXBUF; ++i)
    {
      mWindow[i] = 0.5 * (1. - std::cos(2. * std::numbers::pi * i / (MAXBUF - 1)));
      sum += mWindow[i];
    }
    mWindowSum = sum;
  }

  void PrepareDataForUI(Packet& data) override
  {
    for (int c = 0; c < data.nChans && c < MAXNC; ++c)
    {
      std::array<float, MAXBUF>& vals = data.vals[c];
      for (int i = 0; i < MAXBUF; ++i)
        mWindowed[i] = static_cast<float>(vals[i] * mWindow[i]);
      mFFT.Forward(mWindowed.data(), mBins.data());
      for (int k = 0; k < kNumBins; ++k)
      {
        const double re = mBins[k].re;
        const double im = mBins[k].im;
        vals[k] = static_cast<float>(std::sqrt(2. * (re * re + im * im)) / mWindowSum);
        vals[kNumBins + k] = static_cast<float>(std::atan2(im, re));
      }
    }
  }

  double GetWindowSum() const { return mWindowSum; }

private:
  static constexpr int kNumBins = MAXBUF / 2;

  WDL_FFTReal mFFT;
  std::array<double, MAXBUF> mWindow{};
  double mWindowSum = 0.;
  std::array<float, MAXBUF> mWindowed{};
  std::array<WDL_FFT_COMPLEX, MAXBUF / 2 + 1> mBins{};
};
} // namespace iplug
