// Both voices reset after they have played render what voices just built render, bit for bit,
// at the same rate with the same parameters and sample: nothing they played carries over.
#include <gtest/gtest.h>

#include "tests/support/VoiceRender.h"

namespace
{
using ondavel_test::kRenderChannels;
using ondavel_test::VoicePair;
using ondavel_test::VoiceScenario;

TEST(VoiceReset, ResetVoicesRenderAsNewOnes)
{
  // A fast vibrato, a resonant filter and dense grains through a doubler that feeds back: every
  // kind of state the voices carry from frame to frame.
  const VoiceScenario scenario{"played", 48000.0, [](OndavelCh1Engine& chord, OndavelCh2Engine& granular) {
                                 chord.mLFORate = 0.7;
                                 chord.mResonance = 0.8;
                                 chord.mDetune = 0.6;
                                 granular.mDensity = 40.0;
                                 granular.mJitter = 0.5;
                                 granular.mDoubling = 0.8;
                                 granular.mDoublerFeedback = 0.9;
                               }};
  VoicePair played(scenario);
  VoicePair built(scenario);
  // Past the length of the delay lines, so that all of them holds what was played.
  double out[kRenderChannels];
  for (int i = 0; i < OndavelCh2Engine::kDelayLineSize + 4800; ++i)
    played.Frame(out);

  played.chord.Reset();
  played.granular->Reset();
  double expected[kRenderChannels];
  for (int i = 0; i < 48000; ++i)
  {
    played.Frame(out);
    built.Frame(expected);
    for (int ch = 0; ch < kRenderChannels; ++ch)
      ASSERT_EQ(out[ch], expected[ch]) << "frame " << i << ", channel " << ch;
  }
}
} // namespace
