// The bundle's binary in a lilv host renders what the instrument renders when called directly,
// at every rate and block size; takes any control value without a non-finite sample; allocates
// nothing in run. Instances come only at rates the instrument plays at, start afresh when
// activated again, run with subnormals flushed, and leave other instances' work alone when freed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "Lv2TestHost.h"
#include "instrument/Ondavel.h"
#include "kit/auv3/AUv3MainQueue.h"
#include "kit/iplug/FlushDenormals.h"
#include "kit/iplug/HeadlessHost.h"
#include "tests/support/AllocationHook.h"
#include "tests/support/InstrumentTestSupport.h"
#include "tests/support/SubnormalProbe.h"

namespace lv2_test
{
namespace
{
struct ControlChange
{
  int block;
  int paramIdx;
  float value;
};

// Host changes spread over a run: the chord voice up, then chord, cutoff, mute and inversion.
const std::vector<ControlChange> kChanges = {
  {0, kVolume, 100.0f},          {0, kDetune, 55.5f}, {3, kChord, 3.0f}, {3, kFilterCutoff, 1500.0f},
  {4, kMovement, 80.0f},         {6, kMute, 1.0f},    {9, kMute, 0.0f},  {9, kInversion, 2.0f},
  {11, kFilterResonance, 70.0f},
};

std::vector<int> RandomBlocks(unsigned seed, int count, int largest)
{
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> size(0, largest);
  std::vector<int> blocks;
  for (int i = 0; i < count; ++i)
    blocks.push_back(size(random));
  return blocks;
}

bool AllFinite(const float* samples, int n)
{
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(samples[i]))
      return false;
  return true;
}

class Lv2Run : public ::testing::TestWithParam<double>
{
};

TEST_P(Lv2Run, EqualsTheInstrumentRenderedDirectly)
{
  const double rate = GetParam();
  Instance hosted(Where::kBundle, rate);
  ASSERT_TRUE(hosted.Valid());
  iplug::HeadlessHost direct;
  direct.Reset(rate, kHostMaxBlock);

  const std::vector<int> blocks = RandomBlocks(static_cast<unsigned>(rate), 16, kHostMaxBlock);
  for (int b = 0; b < static_cast<int>(blocks.size()); ++b)
  {
    for (const ControlChange& change : kChanges)
    {
      if (change.block != b)
        continue;
      hosted.SetControl(change.paramIdx, change.value);
      direct.Plug().GetParam(change.paramIdx)->SetOrDefault(change.value);
      direct.Plug().OnParamChange(change.paramIdx, iplug::kHost);
    }
    const int n = blocks[static_cast<size_t>(b)];
    hosted.Run(n);
    direct.Render(n);
    for (int ch = 0; ch < 2; ++ch)
      for (int i = 0; i < n; ++i)
        ASSERT_EQ(hosted.Output(ch)[i], static_cast<float>(direct.Output(ch)[i]))
          << "block " << b << " of " << n << " frames, channel " << ch << ", frame " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, Lv2Run, ::testing::Values(44100.0, 48000.0, 96000.0));

TEST(Lv2Run, AnyControlValueGivesFiniteOutput)
{
  const float kBad[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 3.4e38f};
  for (const float bad : kBad)
  {
    SCOPED_TRACE(bad);
    Instance hosted(Where::kBundle, 48000.0);
    ASSERT_TRUE(hosted.Valid());
    // Every port at once, then with both voices loud and the rest still bad.
    for (int i = 0; i < kNumParams; ++i)
      hosted.SetControl(i, bad);
    for (int pass = 0; pass < 2; ++pass)
    {
      for (const int n : {1, 512, 4096})
      {
        hosted.Run(n);
        ASSERT_TRUE(AllFinite(hosted.Output(0), n) && AllFinite(hosted.Output(1), n));
      }
      hosted.SetControl(kVolume, 100.0f);
      hosted.SetControl(kCh2Volume, 100.0f);
    }
  }
}

int CountSubnormals(const float* samples, int n)
{
  int count = 0;
  for (int i = 0; i < n; ++i)
    count += std::fpclassify(samples[i]) == FP_SUBNORMAL;
  return count;
}

// A host need not flush subnormals: the plug-in does while it runs, so a held mute fades to true
// zeros without subnormal samples on the way, and the host's thread gets its own mode back.
TEST(Lv2Run, AFadeToSilenceSendsNoSubnormalSamples)
{
  Instance hosted(Where::kBundle, 48000.0);
  ASSERT_TRUE(hosted.Valid());
  hosted.SetControl(kVolume, 100.0f);
  hosted.Run(4096);
  hosted.SetControl(kMute, 1.0f);
  // Long enough for the fade to pass the whole subnormal range of a float.
  constexpr int kBlock = 1024;
  int subnormals = 0;
  for (int block = 0; block < 48; ++block)
  {
    hosted.Run(kBlock);
    subnormals += CountSubnormals(hosted.Output(0), kBlock) + CountSubnormals(hosted.Output(1), kBlock);
    ASSERT_TRUE(test_support::KeepsSubnormals());
  }
  EXPECT_EQ(subnormals, 0);
  EXPECT_EQ(hosted.Output(0)[kBlock - 1], 0.0f);

  const iplug::ScopedFlushDenormals hostFlushes;
  hosted.Run(kBlock);
  EXPECT_TRUE(test_support::FlushesSubnormals());
}

// A host gets no instance at a rate that is not a finite number, nor at one below the lowest the
// instrument plays at; at every other rate even its highest notes keep sounding.
TEST(Lv2Run, InstantiatesOnlyAtRatesItPlaysAt)
{
  const struct
  {
    double rate;
    bool plays;
  } kCases[] = {
    {0.0, false},    {-48000.0, false}, {NAN, false},    {INFINITY, false}, {1.0, false},
    {7999.0, false}, {8000.0, true},    {44100.0, true}, {384000.0, true},
  };
  for (const auto& c : kCases)
  {
    SCOPED_TRACE(c.rate);
    Instance hosted(Where::kBundle, c.rate);
    ASSERT_EQ(hosted.Valid(), c.plays);
    if (!c.plays)
      continue;
    for (const auto& [param, value] : {std::pair{kVolume, 100.0f},
                                       {kRoot, 2000.0f},
                                       {kChord, 4.0f},
                                       {kInversion, 3.0f},
                                       {kDetune, 100.0f},
                                       {kMovement, 100.0f},
                                       {kFilterCutoff, 20000.0f}})
      hosted.SetControl(param, value);
    // Two seconds, for the vibrato to reach its highest pitch.
    constexpr int kBlock = 4096;
    float lowest = 0.0f;
    float highest = 0.0f;
    for (int done = 0; done < 2 * static_cast<int>(c.rate); done += kBlock)
    {
      hosted.Run(kBlock);
      ASSERT_TRUE(AllFinite(hosted.Output(0), kBlock) && AllFinite(hosted.Output(1), kBlock));
      const auto [low, high] = std::minmax_element(hosted.Output(0), hosted.Output(0) + kBlock);
      lowest = *low;
      highest = *high;
    }
    EXPECT_GT(highest - lowest, 0.1f) << "the last block still sounds";
  }
}

// A host that deactivates the plug-in and activates it again gets it back as a new instance plays:
// the same controls and sample render the same samples, whatever it played before.
TEST(Lv2Run, ActivatingAgainPlaysAsANewInstance)
{
  constexpr double kRate = 48000.0;
  Instance played(Where::kInProcess, kRate);
  Instance fresh(Where::kInProcess, kRate);
  ASSERT_TRUE(played.Valid() && fresh.Valid());
  // Both voices with every kind of state they carry: vibrato, resonance, grains, a doubler that
  // feeds back.
  for (Instance* instance : {&played, &fresh})
  {
    ASSERT_TRUE(ondavel_test::PublishSine(static_cast<Ondavel&>(instance->Plugin().Plug())));
    for (const auto& [param, value] : {std::pair{kVolume, 60.0f},
                                       {kMovement, 80.0f},
                                       {kFilterResonance, 70.0f},
                                       {kCh2Volume, 100.0f},
                                       {kCh2Density, 60.0f},
                                       {kCh2Doubling, 80.0f},
                                       {kCh2DblFeedback, 90.0f}})
      instance->SetControl(param, value);
  }
  // It plays longer than its delay lines, and ends muted.
  constexpr int kBlock = 4096;
  for (int block = 0; block < 20; ++block)
  {
    played.SetControl(kMute, block >= 10 ? 1.0f : 0.0f);
    played.Run(kBlock);
  }
  lilv_instance_deactivate(played.Lilv());
  played.SetControl(kMute, 0.0f);
  lilv_instance_activate(played.Lilv());

  int differing = 0;
  for (int block = 0; block < 5; ++block)
  {
    played.Run(kBlock);
    fresh.Run(kBlock);
    for (int ch = 0; ch < 2; ++ch)
      for (int i = 0; i < kBlock; ++i)
        differing += played.Output(ch)[i] != fresh.Output(ch)[i];
  }
  EXPECT_EQ(differing, 0) << "of " << 2 * 5 * kBlock << " samples";
}

// Freeing one instance runs the work its creation left on the main queue, and no other
// instance's: the creation step of another instance stays for that one's own editor or end.
TEST(Lv2Run, FreeingAnInstanceRunsOnlyItsOwnQueuedWork)
{
  auv3::MainQueue& queue = auv3::MainQueue::Main();
  queue.Drain();
  auto freed = std::make_unique<Instance>(Where::kInProcess, 48000.0);
  Instance other(Where::kInProcess, 48000.0);
  ASSERT_TRUE(freed->Valid() && other.Valid());
  const auto createdSize = [&] { return other.Plugin().Controller()->PreferredContentSize().width; };
  ASSERT_EQ(createdSize(), 0.0) << "the creation step waits on the queue";

  freed.reset();
  EXPECT_EQ(createdSize(), 0.0);
  EXPECT_EQ(queue.Drain(), 1);
  EXPECT_GT(createdSize(), 0.0);
}

TEST(Lv2Run, AHostWithoutUridMapGetsNoInstance)
{
  const LV2_Feature* const noFeatures[] = {nullptr};
  LilvInstance* instance = lilv_plugin_instantiate(World::Get().plugin, 48000.0, noFeatures);
  EXPECT_EQ(instance, nullptr);
  if (instance)
    lilv_instance_free(instance);
}

TEST(Lv2Run, RunAllocatesNothing)
{
  // A host that names no maximum block, so runs longer than the scratch go in pieces.
  for (const int maxBlock : {kHostMaxBlock, 0})
  {
    SCOPED_TRACE(maxBlock);
    constexpr int kLongest = 3 * lv2::Plugin::kDefaultScratchFrames + 17;
    Instance hosted(Where::kBundle, 48000.0, maxBlock, kLongest);
    ASSERT_TRUE(hosted.Valid());
    hosted.SetControl(kCh2Volume, 100.0f);
    int step = 0;
    for (const int n : {0, 1, 64, 4096, kHostMaxBlock, kLongest})
    {
      SCOPED_TRACE(n);
      hosted.SetControl(kVolume, static_cast<float>(++step * 10));
      hosted.SetControl(kChord, static_cast<float>(step % 5));
      hosted.AddMidi(0, 0x90, 60, 100);
      test_support::CountAllocations allocations;
      hosted.Run(n);
      EXPECT_EQ(allocations.Stop(), 0);
    }
  }
}
} // namespace
} // namespace lv2_test
