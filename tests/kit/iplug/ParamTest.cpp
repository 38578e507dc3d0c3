#include "kit/iplug/IParam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using iplug::IParam;

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct ConstrainCase
{
  const char* what;
  double in;
  double out;
};

class ParamTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    mVolume.InitDouble("Volume", 0., 0., 100., 0.01, "%");
    mRoot.InitFrequency("Root", 110., 20., 2000., 0.1);
    mChord.InitEnum("Chord", 0, {"Major", "Major7", "Add9", "Add10", "Major7+9"});
    mMute.InitBool("Mute", false);
  }

  IParam mVolume, mRoot, mChord, mMute;
};
} // namespace

TEST_F(ParamTest, InitialisersSetRangeStepShapeAndTexts)
{
  EXPECT_EQ(mRoot.Type(), IParam::kTypeDouble);
  EXPECT_STREQ(mRoot.GetLabel(), "Hz");
  EXPECT_EQ(mRoot.GetDisplayType(), IParam::kDisplayExp);
  EXPECT_FALSE(mRoot.GetStepped());
  EXPECT_EQ(mRoot.Value(), 110.);

  EXPECT_EQ(mChord.Type(), IParam::kTypeEnum);
  EXPECT_EQ(mChord.GetMax(), 4.);
  EXPECT_EQ(mChord.GetStep(), 1.);
  EXPECT_TRUE(mChord.GetStepped());
  EXPECT_STREQ(mChord.GetLabel(), "");
  ASSERT_EQ(mChord.NDisplayTexts(), 5);
  EXPECT_STREQ(mChord.GetDisplayText(4), "Major7+9");
  EXPECT_EQ(mChord.GetDisplayText(5), nullptr);
  EXPECT_EQ(mChord.GetDisplayText(kNaN), nullptr);

  EXPECT_EQ(mMute.Type(), IParam::kTypeBool);
  EXPECT_TRUE(mMute.GetStepped());
  EXPECT_STREQ(mMute.GetDisplayText(0), "off");
  EXPECT_STREQ(mMute.GetDisplayText(1), "on");
  EXPECT_EQ(mVolume.GetDisplayType(), IParam::kDisplayLinear);
}

TEST_F(ParamTest, ConstraintRoundsSteppedValuesHalvesAwayFromZeroThenClamps)
{
  const ConstrainCase chordCases[] = {
    {"half goes up", 2.5, 3.},   {"just below half", 2.49, 2.}, {"above max", 7., 4.},
    {"below min", -3., 0.},      {"negative half", -0.5, 0.},   {"whole", 4., 4.},
    {"plus infinity", kInf, 4.}, {"minus infinity", -kInf, 0.},
  };
  for (const ConstrainCase& c : chordCases)
    EXPECT_EQ(mChord.Constrain(c.in), c.out) << c.what;

  // An unstepped parameter keeps fractions below its step and is only clamped.
  EXPECT_EQ(mVolume.Constrain(250.), 100.);
  EXPECT_EQ(mVolume.Constrain(-1.), 0.);
  EXPECT_EQ(mVolume.Constrain(33.333), 33.333);
  EXPECT_EQ(mMute.Constrain(0.5), 1.);
  EXPECT_EQ(mMute.Constrain(0.49), 0.);
  EXPECT_TRUE(std::isnan(mChord.Constrain(kNaN)));
  EXPECT_TRUE(std::isnan(mVolume.Constrain(kNaN)));
}

TEST_F(ParamTest, NormalisedConversionsFollowTheShapes)
{
  EXPECT_EQ(mVolume.ToNormalized(30.), 0.3);
  EXPECT_EQ(mVolume.FromNormalized(0.25), 25.);
  EXPECT_EQ(mVolume.ToNormalized(250.), 1.);
  EXPECT_EQ(mVolume.FromNormalized(-1.), 0.);

  // Exponential: value = min * (max / min)^n.
  EXPECT_DOUBLE_EQ(mRoot.FromNormalized(0.5), 20. * std::pow(100., 0.5));
  EXPECT_DOUBLE_EQ(mRoot.ToNormalized(200.), 0.5);
  EXPECT_EQ(mRoot.ToNormalized(20.), 0.);
  EXPECT_DOUBLE_EQ(mRoot.ToNormalized(2000.), 1.);
  for (double n : {0.1, 0.37, 0.9})
    EXPECT_NEAR(mRoot.ToNormalized(mRoot.FromNormalized(n)), n, 1e-12);

  // An enumeration: rounded to its step, clamped, then value / max.
  EXPECT_EQ(mChord.ToNormalized(2.5), 0.75);
  EXPECT_EQ(mChord.ToNormalized(7.), 1.);
  EXPECT_EQ(mChord.FromNormalized(0.6), 2.);
  EXPECT_TRUE(std::isnan(mChord.ToNormalized(kNaN)));
}

TEST_F(ParamTest, SetStoresTheConstrainedValueAndOutsideValuesFallBackToTheDefault)
{
  mVolume.Set(250.);
  EXPECT_EQ(mVolume.Value(), 100.);
  mChord.Set(2.5);
  EXPECT_EQ(mChord.Value(), 3.);
  EXPECT_EQ(mChord.GetNormalized(), 0.75);

  // Set keeps a NaN (the instrument's own NaN handling is reached this way)...
  mVolume.Set(kNaN);
  EXPECT_TRUE(std::isnan(mVolume.Value()));
  // ...while values from outside that are not finite numbers become the default.
  mRoot.Set(300.);
  for (double bad : {kNaN, kInf, -kInf})
  {
    mRoot.Set(300.);
    mRoot.SetOrDefault(bad);
    EXPECT_EQ(mRoot.Value(), 110.) << bad;
  }
  mRoot.SetNormalized(kNaN);
  EXPECT_EQ(mRoot.Value(), 110.);
  mRoot.SetNormalized(1.);
  EXPECT_DOUBLE_EQ(mRoot.Value(), 2000.);
  mRoot.SetToDefault();
  EXPECT_EQ(mRoot.Value(), 110.);
}
