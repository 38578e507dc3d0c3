#include "instrument/dsp/OndavelCh1Engine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr double kCentsPerOctave = 1200.0;
constexpr int kSemitonesPerOctave = 12;
constexpr double kMaxDetuneCents = 20.0; // each side at full detune
constexpr double kVibratoDepthCents = 15.0;
constexpr double kVibratoNoteOffset = 0.19; // vibrato phase step from one chord note to the next
constexpr double kChordNoteLevel = 0.25;
constexpr double kSubLevel = 0.6;
constexpr double kSubRatio = 0.5; // one octave below the root

constexpr double kMaxRelativeCutoff = 0.45; // cutoff / rate above which the filter stops opening
constexpr double kCutoffScale = 1.16;       // g at most 1.16 * 0.45 = 0.522
constexpr double kResonanceScale = 4.2;
constexpr double kResonanceDamping = 0.15; // pulls feedback back as g rises
constexpr double kInputGainScale = 0.35013;
constexpr double kStageInputMemory = 0.3; // weight of each stage's previous input
constexpr double kDenormalFloor = 1e-15;  // outputs below this become 0, out of the subnormal range

double Octaves(double cents) { return std::pow(2.0, cents / kCentsPerOctave); }

double FlushTiny(double x) { return std::fabs(x) < kDenormalFloor ? 0.0 : x; }
} // namespace

void OndavelCh1Engine::SetSampleRate(double sampleRate)
{
  mSampleRate = sampleRate;
  for (BlepSawOscillator& osc : mOscL)
    osc.SetSampleRate(sampleRate);
  for (BlepSawOscillator& osc : mOscR)
    osc.SetSampleRate(sampleRate);
  mSubOsc.SetSampleRate(sampleRate);
}

void OndavelCh1Engine::Reset()
{
  for (BlepSawOscillator& osc : mOscL)
    osc.Reset();
  for (BlepSawOscillator& osc : mOscR)
    osc.Reset();
  mSubOsc.Reset();
  mLFOPhase = 0.0;
  mVibratoAhead = {};
  mLadderL = {};
  mLadderR = {};
}

double OndavelCh1Engine::CutoffCoefficient(double cutoffHz, double sampleRate)
{
  const double r = cutoffHz / sampleRate;
  return r < 0.0 ? 0.0 : kCutoffScale * std::min(r, kMaxRelativeCutoff);
}

void OndavelCh1Engine::UpdateChordRatios(int chord, int inversion)
{
  for (int k = 0; k < kNumChordNotes; ++k)
  {
    // An inversion lifts the lowest notes an octave, one per step.
    const int j = inversion + k;
    const int semis = kChordIntervals[chord][j % kNumChordNotes] + kSemitonesPerOctave * (j / kNumChordNotes);
    mChordRatios.noteRatio[k] = std::pow(2.0, semis / double(kSemitonesPerOctave));
  }
  mChordRatios.chord = chord;
  mChordRatios.inversion = inversion;
}

void OndavelCh1Engine::UpdateDetuneFactors(double detune)
{
  const double detuneCents = kMaxDetuneCents * detune;
  mDetuneFactors = {detune, Octaves(-detuneCents), Octaves(detuneCents)};
}

OndavelCh1Engine::FilterCoefficients OndavelCh1Engine::ComputeFilterCoefficients(double cutoffHz,
                                                                                 double resonance) const
{
  const double g = CutoffCoefficient(cutoffHz, mSampleRate);
  const double g2 = g * g;
  return {g, resonance * kResonanceScale * (1.0 - kResonanceDamping * g2), kInputGainScale * (g2 * g2)};
}

// Four one-pole stages in series, each fed by the flushed output of the one before; the first
// takes the saturated input with the resonance fed back (see Process).
inline double OndavelCh1Engine::RunLadder(LadderState& ladder, double stageIn, const FilterCoefficients& c)
{
  const double keep = 1.0 - c.g;
  for (int n = 0; n < kLadderStages; ++n)
  {
    ladder.y[n] = FlushTiny(keep * ladder.y[n] + (stageIn + kStageInputMemory * ladder.xPrev[n]));
    ladder.xPrev[n] = stageIn;
    stageIn = ladder.y[n];
  }
  return ladder.y[kLadderStages - 1];
}

double OndavelCh1Engine::AdvanceLFO(double phase, double lfoRate) const
{
  phase += lfoRate / mSampleRate;
  return phase >= 1.0 ? phase - 1.0 : phase;
}

// Each note's vibrato: 2^(15 sin(2 pi phase) / 1200). The sine's argument is left unwrapped; the
// phase offsets are the products 0.19 * k.
void OndavelCh1Engine::ComputeVibrato(double lfoPhase, double* ratio) const
{
  for (int k = 0; k < kNumChordNotes; ++k)
    ratio[k] = 2.0 * std::numbers::pi * (lfoPhase + kVibratoNoteOffset * k);
  mKernels->sin4(ratio, ratio);
  for (int k = 0; k < kNumChordNotes; ++k)
    ratio[k] = kVibratoDepthCents * ratio[k] / kCentsPerOctave;
  mKernels->exp2x4(ratio, ratio);
}

void OndavelCh1Engine::Process(double& outL, double& outR)
{
  const double gain = mGain;
  const double rootFreq = mRootFreq;
  const int chord = mChord;
  const double detune = mDetune;
  const double lfoRate = mLFORate;
  const int inversion = mInversion;
  const double cutoff = mCutoff;
  const double resonance = mResonance;

  if (chord != mChordRatios.chord || inversion != mChordRatios.inversion)
    UpdateChordRatios(chord, inversion);
  if (!(detune == mDetuneFactors.detune))
    UpdateDetuneFactors(detune);

  // The vibrato depends on nothing else the frame computes, so each frame works out the next
  // one's ahead, at the rate it read itself, and its long chain of maths runs alongside the
  // filters'. It is taken only where this frame starts from the same phase at the same rates:
  // then it is exactly what this frame would have computed.
  double vibrato[kNumChordNotes];
  if (mVibratoAhead.fromPhase == mLFOPhase && mVibratoAhead.lfoRate == lfoRate &&
      mVibratoAhead.sampleRate == mSampleRate)
  {
    mLFOPhase = mVibratoAhead.phase;
    std::copy(mVibratoAhead.ratio.begin(), mVibratoAhead.ratio.end(), vibrato);
  }
  else
  {
    mLFOPhase = AdvanceLFO(mLFOPhase, lfoRate);
    ComputeVibrato(mLFOPhase, vibrato);
  }

  double sumL = 0.0;
  double sumR = 0.0;
  for (int k = 0; k < kNumChordNotes; ++k)
  {
    const double f = rootFreq * mChordRatios.noteRatio[k] * vibrato[k];
    sumL += mOscL[k].Process(f * mDetuneFactors.down);
    sumR += mOscR[k].Process(f * mDetuneFactors.up);
  }
  const double sub = mSubOsc.Process(kSubRatio * rootFreq);

  mVibratoAhead.fromPhase = mLFOPhase;
  mVibratoAhead.lfoRate = lfoRate;
  mVibratoAhead.sampleRate = mSampleRate;
  mVibratoAhead.phase = AdvanceLFO(mLFOPhase, lfoRate);
  ComputeVibrato(mVibratoAhead.phase, mVibratoAhead.ratio.data());

  const double inL = kChordNoteLevel * sumL + kSubLevel * sub;
  const double inR = kChordNoteLevel * sumR + kSubLevel * sub;

  // Each side's input saturates with the resonance fed back from its last stage, and so does
  // its output: the two sides' tangents come in pairs.
  const FilterCoefficients c = ComputeFilterCoefficients(cutoff, resonance);
  double saturated[2] = {inL - c.feedback * mLadderL.y[kLadderStages - 1],
                         inR - c.feedback * mLadderR.y[kLadderStages - 1]};
  mKernels->tanh2(saturated, saturated);
  double ladderOut[2] = {RunLadder(mLadderL, c.inputGain * saturated[0], c),
                         RunLadder(mLadderR, c.inputGain * saturated[1], c)};
  mKernels->tanh2(ladderOut, ladderOut);
  outL = gain * ladderOut[0];
  outR = gain * ladderOut[1];
}
