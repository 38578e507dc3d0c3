// The sawtooth of the chord voice: a naive ramp from -1 to 1 with a polyBLEP correction that
// rounds off the jump at the wrap over one frame on each side of it, which keeps most of the
// aliasing out of the audible band. It adds no state to the oscillator base.
#pragma once

#include "kit/iplug/IOscillator.h"

class BlepSawOscillator final : public iplug::IOscillator<double>
{
public:
  double Process(double freqHz) override
  {
    // The reciprocal is formed first: the stored increment depends on that rounding.
    mPhaseIncr = freqHz * (1.0 / mSampleRate);
    mPhase += mPhaseIncr;
    if (mPhase >= 1.0)
      mPhase -= 1.0;
    return (2.0 * mPhase - 1.0) - BlepCorrection(mPhase, mPhaseIncr);
  }

  // Back at the start phase, as built; the rate stays.
  void Reset()
  {
    mPhase = mStartPhase;
    mPhaseIncr = 0.0;
  }

private:
  // The polynomial residual of a band-limited step, evaluated within one increment of the wrap:
  // just after it (phase < increment) and just before it (phase > 1 - increment).
  static double BlepCorrection(double phase, double increment)
  {
    if (increment <= 0.0)
      return 0.0;
    if (phase < increment)
    {
      const double t = phase / increment;
      return 2.0 * t - t * t - 1.0;
    }
    if (phase > 1.0 - increment)
    {
      const double t = (phase - 1.0) / increment;
      return t * t + 2.0 * t + 1.0;
    }
    return 0.0;
  }
};
