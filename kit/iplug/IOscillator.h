// The framework's oscillator base: the phase accumulator that a concrete oscillator advances by
// one frame on each Process call. It holds only what the instrument's oscillators use (phase,
// increment, sample rate, start phase) and the sample-rate setter. Oscillators live as plain
// members and are never deleted through this base, so its destructor is protected, not virtual.
#pragma once

namespace iplug
{

template <typename T = double>
class IOscillator
{
public:
  static constexpr double kDefaultSampleRate = 44100.0;

  explicit IOscillator(double startPhase = 0.0)
    : mPhase(startPhase)
    , mStartPhase(startPhase)
  {
  }

  // Advances one frame at the given frequency and returns the new sample.
  virtual T Process(double freqHz) = 0;

  void SetSampleRate(double sampleRate) { mSampleRate = sampleRate; }

protected:
  ~IOscillator() = default;
  IOscillator(const IOscillator&) = default;
  IOscillator& operator=(const IOscillator&) = default;

  double mPhase;           // position in the cycle, 0 <= phase < 1 while running
  double mPhaseIncr = 0.0; // cycles per frame, stored by the latest Process
  double mSampleRate = kDefaultSampleRate;
  double mStartPhase;
};

} // namespace iplug
