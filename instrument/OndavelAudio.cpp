// The audio block: both voices per frame, the mute fade, a soft-clipped sum per side, the
// outputs by connected channel count, the scope rings and the mono feed of the spectrum.
#include <algorithm>
#include <cmath>

#include "instrument/Ondavel.h"
#include "instrument/OndavelProtocol.h"

namespace
{
// The fade approaches its target exponentially with this time constant.
constexpr double kFadeTimeConstantSeconds = 0.008;
// Half the smallest step of a 32-bit float (2^-150): once the gain is closer than this to 0,
// every output it scales rounds to a float zero, so it may as well be 0. Left alone it would
// sink into the subnormal range and stay there.
constexpr double kFadeSnapDistance = 0x1p-150;
constexpr double kMonoMixGain = 0.5;

// One step of the exponential approach. Near its target the gain snaps to it: below the snap
// distance, or when the step no longer moves it (fading in, it stalls an ulp below 1, a
// relative distance of 2^-53 that no 32-bit sample can show).
double NextFadeGain(double gain, double target, double coefficient)
{
  const double next = gain + (target - gain) * coefficient;
  return std::fabs(target - next) < kFadeSnapDistance || next == gain ? target : next;
}
} // namespace

void Ondavel::ProcessBlock(double** /*inputs*/, double** outputs, int nFrames)
{
  const int nOut = NChannelsConnected(iplug::ERoute::kOutput);
  const double sampleRate = GetSampleRate();
  const double coefficient = sampleRate > 0.0 ? 1.0 - std::exp(-1.0 / (kFadeTimeConstantSeconds * sampleRate)) : 1.0;
  const double target = mMute.Load() ? 0.0 : 1.0;
  if (nFrames < 1)
    return;
  const int monoFrames = std::min(nFrames, kMonoBufferSize);

  int writePos = mScopeWritePos.load(std::memory_order_relaxed);
  for (int i = 0; i < nFrames; ++i)
  {
    double l1 = 0.0, r1 = 0.0, l2 = 0.0, r2 = 0.0, scopeL = 0.0, scopeR = 0.0;
    mCh1.Process(l1, r1);
    mCh2.Process(l2, r2, scopeL, scopeR);

    mFadeGain = NextFadeGain(mFadeGain, target, coefficient);
    const double outL = mFadeGain * std::tanh(l1 + l2);
    const double outR = mFadeGain * std::tanh(r1 + r2);
    if (nOut >= 1)
      outputs[0][i] = outL;
    if (nOut >= 2)
      outputs[1][i] = outR;
    if (i < monoFrames)
      mMonoBuffer[i] = (outL + outR) * kMonoMixGain;

    mScopeBufferL[writePos].store(static_cast<float>(scopeL * mFadeGain), std::memory_order_relaxed);
    mScopeBufferR[writePos].store(static_cast<float>(scopeR * mFadeGain), std::memory_order_relaxed);
    writePos = (writePos + 1) & kScopeRingMask;
    mScopeWritePos.store(writePos, std::memory_order_relaxed);
  }

  double* monoChannel = mMonoBuffer.data();
  mSpectrumSender.ProcessBlock(&monoChannel, monoFrames, kCtrlTagSpectrum, 1, 0);
}
