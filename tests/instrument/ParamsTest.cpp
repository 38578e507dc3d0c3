// The defaults pass and the mapping of every sound parameter onto its voice field, with the
// NaN column (reached by storing a NaN in the parameter directly, as only the framework could).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "tests/support/InstrumentTestSupport.h"

using namespace ondavel_test;

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using FieldReader = std::function<double(const Ondavel&)>;

FieldReader Field(EVoiceField field)
{
  return [field](const Ondavel& p) -> double {
    switch (field)
    {
      case EVoiceField::kCh1Gain: return p.mCh1.mGain;
      case EVoiceField::kCh1RootFreq: return p.mCh1.mRootFreq;
      case EVoiceField::kCh1Chord: return p.mCh1.mChord;
      case EVoiceField::kCh1Detune: return p.mCh1.mDetune;
      case EVoiceField::kCh1LFORate: return p.mCh1.mLFORate;
      case EVoiceField::kCh1Cutoff: return p.mCh1.mCutoff;
      case EVoiceField::kCh1Resonance: return p.mCh1.mResonance;
      case EVoiceField::kCh1Inversion: return p.mCh1.mInversion;
      case EVoiceField::kCh2Volume: return p.mCh2.mVolume;
      case EVoiceField::kCh2Density: return p.mCh2.mDensity;
      case EVoiceField::kCh2DurationMs: return p.mCh2.mDurationMs;
      case EVoiceField::kCh2PitchHz: return p.mCh2.mPitchHz;
      case EVoiceField::kCh2EnvShape: return p.mCh2.mEnvShape;
      case EVoiceField::kCh2DensitySpread: return p.mCh2.mDensitySpread;
      case EVoiceField::kCh2DurationSpread: return p.mCh2.mDurationSpread;
      case EVoiceField::kCh2StereoSpread: return p.mCh2.mStereoSpread;
      case EVoiceField::kCh2Jitter: return p.mCh2.mJitter;
      case EVoiceField::kCh2Doubling: return p.mCh2.mDoubling;
      case EVoiceField::kCh2DoublerTimeMs: return p.mCh2.mDoublerTimeMs;
      case EVoiceField::kCh2DoublerFeedback: return p.mCh2.mDoublerFeedback;
      case EVoiceField::kMute: return p.mMute.Load() ? 1.0 : 0.0;
      case EVoiceField::kNoField: break;
    }
    return kNaN;
  };
}

void ExpectSame(double actual, double expected)
{
  if (std::isnan(expected))
    EXPECT_TRUE(std::isnan(actual)) << actual;
  else
    EXPECT_EQ(actual, expected);
}

TEST(InstrumentParams, DefaultsPassFillsEveryField)
{
  TestInstrument t;
  const double expected[kLastSoundParam + 1] = {
    0,    110,  0,   0.3,  0.06467270065773574,
    2000, 0.3,  0, // chord voice
    0,    8,    120, 440,  0.5,
    0.5,  0.33, 0.6, 0.35, 0,
    20,   0, // granular voice
    0,       // mute
  };
  for (int i = 0; i <= kLastSoundParam; ++i)
  {
    SCOPED_TRACE(kParamSpecs[i].name);
    EXPECT_EQ(Field(kParamSpecs[i].mapping.field)(t.plug), expected[i]);
  }
}

// Each row sets one parameter (through the constraint, or a NaN stored as it is) and reads the
// one field it drives.
TEST(InstrumentParams, MappingTable)
{
  struct Case
  {
    int param;
    double value;
    double expected;
  };
  const Case cases[] = {
    {kVolume, 100, 1.0},
    {kVolume, 37.5, 0.375},
    {kVolume, kNaN, kNaN},
    {kRoot, 440, 440},
    {kRoot, kNaN, kNaN},
    {kChord, 4, 4},
    {kChord, 0, 0},
    {kChord, 2.5, 3},
    {kChord, kNaN, 0},
    {kDetune, 100, 1.0},
    {kDetune, kNaN, kNaN},
    {kMovement, 0, 0.02},
    {kMovement, 100, 1.0},
    {kMovement, 30, 0.06467270065773574},
    {kMovement, kNaN, kNaN},
    {kFilterCutoff, 20000, 20000},
    {kFilterCutoff, kNaN, kNaN},
    {kFilterResonance, 100, 1.0},
    {kFilterResonance, kNaN, kNaN},
    {kInversion, 3, 3},
    {kInversion, kNaN, 0},
    {kCh2Volume, 100, 1.0},
    {kCh2Volume, kNaN, 0.5},
    {kCh2Density, 0.2, 0.2},
    {kCh2Density, 120, 120},
    {kCh2Density, kNaN, 60.1},
    {kCh2Duration, 5, 5},
    {kCh2Duration, kNaN, 1},
    {kCh2Pitch, -100, 22},
    {kCh2Pitch, -96, 22},
    {kCh2Pitch, -95, 22.00000000000002},
    {kCh2Pitch, 0, 440},
    {kCh2Pitch, 100, 880},
    {kCh2Pitch, kNaN, kNaN},
    {kCh2EnvShape, 0, 0},
    {kCh2EnvShape, kNaN, 0.5},
    {kCh2DensitySpread, 100, 1},
    {kCh2DensitySpread, kNaN, 0.5},
    {kCh2DurationSpread, 33, 0.33},
    {kCh2DurationSpread, kNaN, 0.5},
    {kCh2StereoSpread, 60, 0.6},
    {kCh2StereoSpread, kNaN, 0.5},
    {kCh2Jitter, 35, 0.35},
    {kCh2Jitter, kNaN, 0.5},
    {kCh2Doubling, 100, 1},
    {kCh2Doubling, kNaN, 0.5},
    {kCh2DblTime, 10, 10},
    {kCh2DblTime, 150, 150},
    {kCh2DblTime, kNaN, 80},
    {kCh2DblFeedback, 95, 0.95},
    {kCh2DblFeedback, kNaN, 0.475},
    {kMute, 1, 1},
    {kMute, 0, 0},
    {kMute, kNaN, 0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(kParamSpecs[c.param].name) + " = " + std::to_string(c.value));
    TestInstrument t;
    if (c.param == kMute)
      SetParam(t.plug, kMute, 1 - (c.expected == 1)); // start from the other state
    SetParam(t.plug, c.param, c.value);
    ExpectSame(Field(kParamSpecs[c.param].mapping.field)(t.plug), c.expected);
  }
}

// Values the framework's constraint never lets through still map to the ends of the fields.
TEST(InstrumentParams, MappingClampsBeyondTheRange)
{
  struct Case
  {
    int param;
    double value;
    double expected;
  };
  const Case cases[] = {
    {kVolume, 250, 1},      {kVolume, -5, 0},       {kCh2Density, 500, 120},
    {kCh2Duration, -3, 1},  {kCh2Pitch, 400, 1760}, {kCh2Pitch, -300, 22},
    {kMovement, -10, 0.02}, {kMovement, 250, 1.0},  {kCh2DblFeedback, 100, 0.95},
    {kCh2DblTime, 5, 10},   {kMute, 0.49, 0},       {kMute, 0.5, 1},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(kParamSpecs[c.param].name);
    EXPECT_EQ(MapParamValue(kParamSpecs[c.param], c.value, 0.0), c.expected);
  }
  EXPECT_EQ(MapParamValue(kParamSpecs[kChord], 9, 1.0), 4);
  EXPECT_EQ(MapParamValue(kParamSpecs[kInversion], -2, 0.0), 0);
}

TEST(InstrumentParams, VisualParametersLeaveTheVoicesAlone)
{
  TestInstrument t;
  t.plug.mCh1.mGain = 0.25; // a value no parameter change could have left
  for (int i = kLastSoundParam + 1; i < kNumParams; ++i)
  {
    const iplug::IParam& p = *t.plug.GetParam(i);
    SetParam(t.plug, i, p.GetMax());
    SetParam(t.plug, i, kNaN);
  }
  EXPECT_EQ(t.plug.mCh1.mGain.Load(), 0.25);
  for (int i = 0; i <= kLastSoundParam; ++i)
    if (i != kVolume)
    {
      TestInstrument fresh;
      EXPECT_EQ(Field(kParamSpecs[i].mapping.field)(t.plug), Field(kParamSpecs[i].mapping.field)(fresh.plug)) << i;
    }
}

// A host or the page that sets a value which is not a finite number sets the default instead.
TEST(InstrumentParams, NonFiniteValuesFromOutsideGiveTheDefault)
{
  TestInstrument t;
  for (int i = 0; i <= kLastSoundParam; ++i)
  {
    TestInstrument fresh;
    SetParam(t.plug, i, t.plug.GetParam(i)->GetMax());
    t.host.SetParam(i, i % 2 ? kNaN : std::numeric_limits<double>::infinity());
    EXPECT_EQ(t.plug.GetParam(i)->Value(), kParamSpecs[i].defaultValue) << i;
    EXPECT_EQ(Field(kParamSpecs[i].mapping.field)(t.plug), Field(kParamSpecs[i].mapping.field)(fresh.plug)) << i;
  }
}

#ifdef ONDAVEL_APP_BUILD
TEST(InstrumentParams, ChangesMarkTheStateDirtyOnceLoaded)
{
  TestInstrument t;
  SetParam(t.plug, kSpectrumHue, 20);
  EXPECT_FALSE(t.plug.mStateDirty);
  t.plug.mStateLoaded = true;
  SetParam(t.plug, kSpectrumHue, 30);
  EXPECT_TRUE(t.plug.mStateDirty);
}
#endif
} // namespace
