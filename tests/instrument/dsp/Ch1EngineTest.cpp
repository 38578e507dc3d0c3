// The chord voice and its sawtooth: exact first samples, the chord table with inversions, the
// detune between the sides, the vibrato after a change of its rate or phase, the filter
// coefficient and the output gain.
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "instrument/dsp/OndavelCh1Engine.h"

namespace
{

// Advancing a saw at 0 Hz leaves its phase alone and applies no correction, so the sample it
// returns is 2 * phase - 1: this reads the phase back without disturbing it.
double PhaseOf(BlepSawOscillator& osc) { return (osc.Process(0.0) + 1.0) / 2.0; }

TEST(BlepSawOscillator, FirstSampleIsTwiceTheIncrementMinusOne)
{
  struct Case
  {
    double freqHz;
    double rate;
  };
  for (const Case c : {Case{440.0, 44100.0}, Case{55.0, 44100.0}, Case{1000.0, 48000.0}, Case{20.0, 96000.0}})
  {
    BlepSawOscillator osc;
    osc.SetSampleRate(c.rate);
    EXPECT_EQ(osc.Process(c.freqHz), 2.0 * (c.freqHz * (1.0 / c.rate)) - 1.0) << c.freqHz << " Hz at " << c.rate;
  }
}

TEST(BlepSawOscillator, SmoothsTheWrapOverOneFrameOnEachSide)
{
  // Increment 0.375: phases 0.375, 0.75 (within one increment before the wrap), 0.125 (just after).
  BlepSawOscillator osc;
  osc.SetSampleRate(4.0);
  const double t1 = (0.75 - 1.0) / 0.375;
  const double t2 = 0.125 / 0.375;
  const std::array<double, 3> expected{-0.25, 0.5 - (t1 * t1 + 2.0 * t1 + 1.0), -0.75 - (2.0 * t2 - t2 * t2 - 1.0)};
  for (double e : expected)
    EXPECT_NEAR(osc.Process(1.5), e, 1e-15);
}

struct ChordCase
{
  int chord;
  int inversion;
  std::array<int, 4> semitones;
};

class ChordNotes : public testing::TestWithParam<ChordCase>
{
};

// The vibrato moves each note by at most 15 cents, so the nearest semitone is the chord note.
TEST_P(ChordNotes, SoundAboveTheRootAtEitherRate)
{
  const ChordCase c = GetParam();
  for (double rate : {44100.0, 48000.0})
  {
    OndavelCh1Engine voice;
    voice.SetSampleRate(rate);
    voice.mRootFreq = 110.0;
    voice.mDetune = 0.0;
    voice.mChord = c.chord;
    voice.mInversion = c.inversion;
    double l = 0.0;
    double r = 0.0;
    voice.Process(l, r);
    for (int k = 0; k < 4; ++k)
    {
      const double freq = PhaseOf(voice.mOscL[k]) * rate;
      EXPECT_EQ(std::lround(12.0 * std::log2(freq / 110.0)), c.semitones[k]) << "note " << k << " at " << rate;
    }
    // The sub-octave has neither vibrato nor detune: its first sample is exact.
    EXPECT_EQ(2.0 * PhaseOf(voice.mSubOsc) - 1.0, 2.0 * (55.0 * (1.0 / rate)) - 1.0);
  }
}

INSTANTIATE_TEST_SUITE_P(
  Table, ChordNotes,
  testing::Values(ChordCase{0, 0, {0, 4, 7, 12}}, ChordCase{0, 1, {4, 7, 12, 12}}, ChordCase{0, 2, {7, 12, 12, 16}},
                  ChordCase{0, 3, {12, 12, 16, 19}}, ChordCase{1, 0, {0, 4, 7, 11}}, ChordCase{2, 1, {4, 7, 14, 12}},
                  ChordCase{3, 0, {0, 4, 7, 16}}, ChordCase{4, 0, {0, 4, 11, 14}}, ChordCase{4, 3, {14, 12, 16, 23}}),
  [](const testing::TestParamInfo<ChordCase>& info) {
    return "Row" + std::to_string(info.param.chord) + "Inversion" + std::to_string(info.param.inversion);
  });

TEST(OndavelCh1Engine, NoDetuneGivesIdenticalSides)
{
  OndavelCh1Engine voice;
  voice.mDetune = 0.0;
  voice.mResonance = 0.9;
  for (int frame = 0; frame < 20000; ++frame)
  {
    double l = 0.0;
    double r = 0.0;
    voice.Process(l, r);
    ASSERT_EQ(l, r) << "frame " << frame;
  }
}

TEST(OndavelCh1Engine, FullDetuneSetsTheSidesFortyCentsApart)
{
  OndavelCh1Engine voice;
  voice.mDetune = 1.0;
  double l = 0.0;
  double r = 0.0;
  voice.Process(l, r);
  EXPECT_NE(l, r);
  for (int k = 0; k < 4; ++k)
    EXPECT_NEAR(PhaseOf(voice.mOscR[k]) / PhaseOf(voice.mOscL[k]), std::pow(2.0, 40.0 / 1200.0), 1e-12) << "note " << k;
}

TEST(OndavelCh1Engine, ChordAndDetuneChangesTakeEffectAtTheNextFrame)
{
  OndavelCh1Engine voice;
  voice.mRootFreq = 110.0;
  voice.mDetune = 0.0;
  double l = 0.0;
  double r = 0.0;
  for (int frame = 0; frame < 10; ++frame)
    voice.Process(l, r);

  voice.mChord = 4;
  voice.mInversion = 3;
  voice.mDetune = 1.0;
  std::array<double, 4> before{};
  for (int k = 0; k < 4; ++k)
    before[k] = PhaseOf(voice.mOscL[k]);
  voice.Process(l, r);
  const std::array<int, 4> expected{14, 12, 16, 23};
  for (int k = 0; k < 4; ++k)
  {
    // 20 cents of detune and 15 of vibrato still round to the chord note.
    const double freq = (PhaseOf(voice.mOscL[k]) - before[k]) * voice.mSampleRate;
    EXPECT_EQ(std::lround(12.0 * std::log2(freq / 110.0)), expected[k]) << "note " << k;
    EXPECT_LT(freq, 110.0 * std::pow(2.0, expected[k] / 12.0)) << "note " << k << " is not detuned down";
  }
}

// Each frame works out the next one's vibrato ahead; a frame after a change of the LFO's rate,
// its phase or the sample rate must not take that stale result.
TEST(OndavelCh1Engine, VibratoFollowsAChangeOfItsRateOrPhaseAtTheNextFrame)
{
  struct Case
  {
    const char* name;
    void (*change)(OndavelCh1Engine&);
  };
  const Case cases[] = {
    {"rate", [](OndavelCh1Engine& v) { v.mLFORate = 7.0; }},
    {"phase", [](OndavelCh1Engine& v) { v.mLFOPhase = 0.25; }},
    {"sample rate", [](OndavelCh1Engine& v) { v.SetSampleRate(96000.0); }},
  };
  for (const Case& c : cases)
  {
    OndavelCh1Engine voice;
    voice.SetSampleRate(48000.0);
    voice.mRootFreq = 110.0;
    voice.mDetune = 0.0;
    voice.mLFORate = 0.5;
    double l = 0.0;
    double r = 0.0;
    for (int frame = 0; frame < 10; ++frame)
      voice.Process(l, r);

    c.change(voice);
    const double phaseBefore = voice.mLFOPhase;
    const double before = PhaseOf(voice.mOscL[0]);
    voice.Process(l, r);
    EXPECT_EQ(voice.mLFOPhase, phaseBefore + voice.mLFORate / voice.mSampleRate) << c.name;
    // The root note moves by 15 cents times the sine of the new phase.
    const double freq = (PhaseOf(voice.mOscL[0]) - before) * voice.mSampleRate;
    const double vibratoCents = 15.0 * std::sin(2.0 * std::numbers::pi * voice.mLFOPhase);
    EXPECT_NEAR(freq, 110.0 * std::pow(2.0, vibratoCents / 1200.0), 1e-6) << c.name;
  }
}

TEST(OndavelCh1Engine, CutoffCoefficientFollowsTheCutoffUpToItsLimit)
{
  struct Case
  {
    double cutoffHz;
    double rate;
    double g;
  };
  for (const Case c :
       {Case{20000.0, 44100.0, 0.522}, Case{21600.0, 48000.0, 0.522}, Case{30000.0, 44100.0, 0.522},
        Case{1000.0, 44100.0, 1.16 * (1000.0 / 44100.0)}, Case{0.0, 44100.0, 0.0}, Case{-5.0, 44100.0, 0.0}})
    EXPECT_EQ(OndavelCh1Engine::CutoffCoefficient(c.cutoffHz, c.rate), c.g) << c.cutoffHz << " Hz at " << c.rate;
}

TEST(OndavelCh1Engine, ZeroGainSilencesTheVoiceWhileItRuns)
{
  OndavelCh1Engine silent;
  OndavelCh1Engine loud;
  silent.mGain = 0.0;
  double l = 0.0;
  double r = 0.0;
  for (int frame = 0; frame < 4096; ++frame)
  {
    silent.Process(l, r);
    ASSERT_EQ(l, 0.0);
    ASSERT_EQ(r, 0.0);
  }
  // Raised again, it plays exactly what a voice that was never muted plays.
  for (int frame = 0; frame < 4096; ++frame)
    loud.Process(l, r);
  silent.mGain = 1.0;
  double loudL = 0.0;
  double loudR = 0.0;
  silent.Process(l, r);
  loud.Process(loudL, loudR);
  EXPECT_NE(l, 0.0);
  EXPECT_EQ(l, loudL);
  EXPECT_EQ(r, loudR);
}

} // namespace
