// Channel 1, the chord voice: four stereo pairs of sawtooth oscillators tuned to a chord over the
// root (left side detuned down, right side up, each note with its own slow vibrato), a sawtooth
// one octave below the root on both sides, and a resonant four-pole low-pass filter per side.
// It has no notes and no envelope: it sounds for as long as Process is called, once per frame on
// the audio thread; its vibrato's sines and powers of two and its filters' tangents run on the
// chosen DspKernels. The parameter handler writes the public parameter fields from its own thread.
#pragma once

#include <array>
#include <limits>

#include "instrument/dsp/BlepSawOscillator.h"
#include "instrument/dsp/DspKernels.h"
#include "instrument/dsp/RelaxedValue.h"

class OndavelCh1Engine
{
public:
  static constexpr int kNumChords = 5;
  static constexpr int kNumChordNotes = 4;
  // Semitones above the root of each chord row: Major, Major7, Add9, Add10, Major7+9.
  static constexpr int kChordIntervals[kNumChords][kNumChordNotes] = {
    {0, 4, 7, 12}, {0, 4, 7, 11}, {0, 4, 7, 14}, {0, 4, 7, 16}, {0, 4, 11, 14},
  };

  // One side's filter: the outputs of the four stages (stage 1 first) and the input each stage
  // took in the previous frame.
  static constexpr int kLadderStages = 4;
  struct LadderState
  {
    std::array<double, kLadderStages> y{};
    std::array<double, kLadderStages> xPrev{};
  };

  // Sets the voice's rate together with its oscillators', which must always match it.
  // Call only while audio is stopped.
  void SetSampleRate(double sampleRate);

  // Back to the voice as built, its rate and parameter fields kept: the oscillators and the
  // vibrato at their start phases, both filters empty. Call only while audio is stopped.
  void Reset();

  // One stereo frame: advances the vibrato, all nine oscillators and both filters.
  void Process(double& outL, double& outR);

  // Which kernels compute the vibrato and the tangents; the best the processor runs
  // unless set. Call only while audio is stopped.
  void SetDspTarget(DspTarget target) noexcept
  {
    mKernels = &DspKernelsFor(target);
    mVibratoAhead = {}; // worked out by the kernels before
  }

  // The filter's one-pole coefficient g for a cutoff at a rate: it follows cutoff / rate up to
  // 0.45 and stays at its largest value, 0.522, above.
  static double CutoffCoefficient(double cutoffHz, double sampleRate);

  double mSampleRate = iplug::IOscillator<double>::kDefaultSampleRate;
  RelaxedValue<double> mGain{1.0};
  RelaxedValue<double> mRootFreq{220.0};
  RelaxedValue<int> mChord{0};
  RelaxedValue<double> mDetune{0.3};
  RelaxedValue<double> mLFORate{0.1};
  RelaxedValue<int> mInversion{0};
  RelaxedValue<double> mCutoff{2000.0};
  RelaxedValue<double> mResonance{0.3};
  double mLFOPhase = 0.0;
  std::array<BlepSawOscillator, kNumChordNotes> mOscL;
  std::array<BlepSawOscillator, kNumChordNotes> mOscR;
  BlepSawOscillator mSubOsc;
  LadderState mLadderL;
  LadderState mLadderR;

private:
  // Powers of two that depend only on parameters that seldom change, kept from the frame that
  // last computed them and recomputed (to the same values) only when those parameters change.
  struct ChordRatios
  {
    int chord = -1;
    int inversion = -1;
    std::array<double, kNumChordNotes> noteRatio{};
  };
  struct DetuneFactors
  {
    double detune = std::numeric_limits<double>::quiet_NaN();
    double down = 1.0;
    double up = 1.0;
  };

  // The next frame's LFO phase and vibrato ratios, from the phase and rates of the frame that
  // computed them.
  struct VibratoAhead
  {
    double fromPhase = std::numeric_limits<double>::quiet_NaN();
    double lfoRate = std::numeric_limits<double>::quiet_NaN();
    double sampleRate = std::numeric_limits<double>::quiet_NaN();
    double phase = 0.0;
    std::array<double, kNumChordNotes> ratio{};
  };

  void UpdateChordRatios(int chord, int inversion);
  void UpdateDetuneFactors(double detune);
  double AdvanceLFO(double phase, double lfoRate) const;
  void ComputeVibrato(double lfoPhase, double* ratio) const;

  ChordRatios mChordRatios;
  DetuneFactors mDetuneFactors;
  VibratoAhead mVibratoAhead;
  const DspKernels* mKernels = &DspKernelsFor(BestDspTarget());

  struct FilterCoefficients
  {
    double g;
    double feedback;
    double inputGain;
  };

  FilterCoefficients ComputeFilterCoefficients(double cutoffHz, double resonance) const;
  static double RunLadder(LadderState& ladder, double stageIn, const FilterCoefficients& c);
};
