// The vector kernels against the reference: a table of scenarios renders both voices on the
// reference and on every vector target this processor runs. The reference keeps its outputs to
// the bit (a hash of every output, pinned for GCC builds); each vector target stays within
// 1e-12 of the reference relative to the peak of each one-second block, and all vector targets
// agree to the bit. (Shorter blocks cannot hold that bound: where a block catches only the last
// frames of a grain, its envelope 1 + cos is tiny and one ulp of the cosine is large beside it.)
// ONDAVEL_PRINT_GOLDENS=1 prints the reference's hashes when a change is intended.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/VoiceRender.h"

namespace
{
using namespace ondavel_test;

// Sanitizers slow the render tenfold: they check the first second only.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kSeconds = 1;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr int kSeconds = 1;
#else
constexpr int kSeconds = 10;
#endif
#else
constexpr int kSeconds = 10;
#endif

constexpr double kTolerance = 1e-12;

// The pinned hashes are a GCC build's. Clang turns the chord voice's pow(2, x) into exp2(x),
// which the C library rounds differently now and then, so its reference renders differ.
#if defined(__clang__)
constexpr bool kHashesApply = false;
#else
constexpr bool kHashesApply = true;
#endif

struct Golden
{
  uint64_t firstSecond;
  uint64_t tenSeconds;
};

struct Case
{
  VoiceScenario scenario;
  Golden golden;
};

using Ch1 = OndavelCh1Engine;
using Ch2 = OndavelCh2Engine;
const Case kCases[] = {
  {{"Defaults", 48000.0, [](Ch1&, Ch2&) {}}, {0x53065f77ff84fa5a, 0xa366a1aafd1a95a4}},
  {{"WorstCase", 48000.0,
    [](Ch1& c, Ch2& g) {
      c.mCutoff = 20000.0;
      c.mResonance = 1.0;
      g.mDensity = 120.0;
      g.mDurationMs = 800.0;
      g.mDoubling = 1.0;
      g.mDoublerFeedback = 0.95;
    }},
   {0x50c2d3670ea6106a, 0xafa031246e4ecdb9}},
  {{"EnvShape0", 48000.0,
    [](Ch1&, Ch2& g) {
      g.mEnvShape = 0.0;
      g.mDensity = 40.0;
    }},
   {0x4eec38fdfee6e926, 0x79af38da7abd556c}},
  {{"EnvShape25", 48000.0,
    [](Ch1&, Ch2& g) {
      g.mEnvShape = 0.25;
      g.mDensity = 40.0;
    }},
   {0x2b7f875a03113ec6, 0x4a9f81839408c13c}},
  {{"EnvShape75", 48000.0,
    [](Ch1&, Ch2& g) {
      g.mEnvShape = 0.75;
      g.mDensity = 40.0;
    }},
   {0x81b08fc5f2cd69fa, 0xf0de7b87a6b5cfb8}},
  {{"EnvShape100", 48000.0,
    [](Ch1&, Ch2& g) {
      g.mEnvShape = 1.0;
      g.mDensity = 40.0;
    }},
   {0x896c7bb16e4a3756, 0x10bc801dc4051c6c}},
  {{"PitchDown", 48000.0,
    [](Ch1& c, Ch2& g) {
      c.mRootFreq = 20.0;
      g.mPitchHz = 22.0;
      g.mDurationMs = 800.0;
    }},
   {0x51e5cf08a47bf30b, 0xad83360f1a282153}},
  {{"PitchUp", 48000.0,
    [](Ch1& c, Ch2& g) {
      c.mRootFreq = 2000.0;
      c.mChord = 4;
      c.mInversion = 3;
      g.mPitchHz = 880.0;
      g.mDurationMs = 5.0;
      g.mDensity = 120.0;
    }},
   {0x142a61bd00fb60f2, 0x3c65a0d5866cd6b7}},
  {{"DoublingLongNoFeedback", 48000.0,
    [](Ch1& c, Ch2& g) {
      c.mDetune = 1.0;
      c.mLFORate = 1.0;
      g.mDoubling = 1.0;
      g.mDoublerTimeMs = 150.0;
    }},
   {0xc5f3bfbd0da76944, 0xd119846afb810b01}},
  {{"FeedbackShortNoDoubling", 48000.0,
    [](Ch1& c, Ch2& g) {
      c.mDetune = 0.0;
      c.mLFORate = 0.02;
      g.mDoublerFeedback = 0.95;
      g.mDoublerTimeMs = 10.0;
    }},
   {0x012eef7262a4b209, 0x30b7ac8c7ce99765}},
  {{"Rate22050", 22050.0,
    [](Ch1& c, Ch2& g) {
      c.mCutoff = 20000.0;
      g.mDensity = 60.0;
      g.mDoubling = 0.5;
      g.mDoublerFeedback = 0.5;
    }},
   {0x44b362c6112202b1, 0x862c59ff7909fdc8}},
  {{"Rate44100", 44100.0,
    [](Ch1&, Ch2& g) {
      g.mDensity = 60.0;
      g.mDoubling = 0.5;
      g.mDoublerFeedback = 0.5;
    }},
   {0xd92b63ad109b7a87, 0x061b408e90ba674d}},
  {{"Rate96000", 96000.0,
    [](Ch1& c, Ch2& g) {
      c.mResonance = 1.0;
      g.mDensity = 60.0;
      g.mDoubling = 0.5;
      g.mDoublerFeedback = 0.5;
    }},
   {0x85b0c1175187ed3b, 0xcf357a302aa90d5d}},
  {{"Rate192000", 192000.0,
    [](Ch1& c, Ch2& g) {
      c.mCutoff = 20000.0;
      g.mDensity = 60.0;
      g.mDoubling = 0.5;
      g.mDoublerFeedback = 0.5;
    }},
   {0x80def8c18e5857ed, 0x52e8972613467c5e}},
  {{"SamplePublishedMidRender", 48000.0,
    [](Ch1&, Ch2& g) {
      g.mDensity = 120.0;
      g.mDurationMs = 400.0;
      g.mDoubling = 0.7;
      g.mDoublerFeedback = 0.7;
    },
    48000 / 2 + 17},
   {0x399384fa65a06efe, 0xd6244a8b0f316b9c}},
};

std::vector<DspTarget> VectorTargets()
{
  std::vector<DspTarget> targets;
  for (DspTarget t : {DspTarget::kSse2, DspTarget::kAvx2, DspTarget::kAvx512})
    if (DspTargetRuns(t))
      targets.push_back(t);
  return targets;
}

struct Path
{
  Path(const VoiceScenario& scenario, DspTarget target)
    : target(target)
    , voices(scenario)
    , block(static_cast<size_t>(scenario.rate) * kRenderChannels)
  {
    voices.chord.SetDspTarget(target);
    voices.granular->SetDspTarget(target);
  }
  DspTarget target;
  VoicePair voices;
  std::vector<double> block; // one second
};

class VectorPath : public testing::TestWithParam<Case>
{
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.scenario.name; }

TEST_P(VectorPath, StaysWithinRoundingOfTheReferenceWhichKeepsItsOutputs)
{
  const Case& c = GetParam();
  const VoiceScenario& scenario = c.scenario;
  const std::vector<DspTarget> targets = VectorTargets();
  if (targets.empty())
    GTEST_SKIP() << "no vector target on this processor";

  Path reference(scenario, DspTarget::kReference);
  std::vector<std::unique_ptr<Path>> vector;
  for (DspTarget t : targets)
    vector.push_back(std::make_unique<Path>(scenario, t));

  OutputHash hash;
  uint64_t firstSecondHash = 0;
  double worst = 0.0; // largest difference seen, relative to its block's peak
  const int framesPerSecond = static_cast<int>(scenario.rate);
  for (int second = 0; second < kSeconds; ++second)
  {
    const int first = second * framesPerSecond;
    for (int i = 0; i < framesPerSecond; ++i)
    {
      const int frame = first + i;
      if (frame == scenario.republishAtFrame)
      {
        reference.voices.Republish();
        for (auto& path : vector)
          path->voices.Republish();
      }
      double* out = &reference.block[i * kRenderChannels];
      reference.voices.Frame(out);
      for (int ch = 0; ch < kRenderChannels; ++ch)
        hash.Add(out[ch]);
      for (auto& path : vector)
        path->voices.Frame(&path->block[i * kRenderChannels]);
    }
    if (second == 0)
      firstSecondHash = hash.Value();
    for (int ch = 0; ch < kRenderChannels; ++ch)
    {
      double peak = 0.0;
      double diff = 0.0;
      for (int i = 0; i < framesPerSecond; ++i)
      {
        const double r = reference.block[i * kRenderChannels + ch];
        peak = std::max(peak, std::fabs(r));
        diff = std::max(diff, std::fabs(vector[0]->block[i * kRenderChannels + ch] - r));
      }
      const double relative = diff == 0.0 ? 0.0 : diff / peak;
      worst = std::max(worst, relative);
      ASSERT_LE(relative, kTolerance) << DspTargetName(vector[0]->target) << ", channel " << ch << ", second "
                                      << second;
    }
    for (size_t t = 1; t < vector.size(); ++t)
      ASSERT_EQ(vector[t]->block, vector[0]->block) << DspTargetName(vector[t]->target) << " differs from "
                                                    << DspTargetName(vector[0]->target) << " in second " << second;
  }

  if (std::getenv("ONDAVEL_PRINT_GOLDENS"))
    std::printf("%s {0x%016llx, 0x%016llx} worst %.3g\n", scenario.name,
                static_cast<unsigned long long>(firstSecondHash), static_cast<unsigned long long>(hash.Value()), worst);
  if (kHashesApply)
  {
    EXPECT_EQ(firstSecondHash, c.golden.firstSecond);
    if (kSeconds == 10)
    {
      EXPECT_EQ(hash.Value(), c.golden.tenSeconds);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, VectorPath, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.scenario.name);
                         });

} // namespace
