// The bundle's binary in a lilv host renders what the instrument renders when called directly,
// at every rate and block size; takes any control value without a non-finite sample; plays a
// restored state's sample without an editor, in a host that gives nothing but urid:map and
// options; and allocates nothing in run.
#include <gtest/gtest.h>

#include <lv2/state/state.h>

#include <cmath>
#include <random>
#include <vector>

#include "Lv2TestHost.h"
#include "instrument/Ondavel.h"
#include "kit/iplug/HeadlessHost.h"
#include "tests/instrument/PageFixture.h"
#include "tests/support/AllocationHook.h"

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

// No page, no idle calls, no worker: the restore alone makes the sample play.
TEST(Lv2Run, ARestoredSamplePlaysWithoutAnEditorInAHostOfMapAndOptionsOnly)
{
  const std::string sample =
    ondavel_test::WriteFile(ondavel_test::TestFolder() / "headless.wav", ondavel_test::SineWavBytes());
  iplug::IByteChunk chunk;
  {
    ondavel_test::TestInstrument saved;
    saved.plug.mSamplePath.Set(sample.c_str());
    ondavel_test::SetParam(saved.plug, kCh2Volume, 100.0);
    saved.plug.SerializeState(chunk);
  }
  Instance hosted(Where::kBundle, 48000.0, kHostMaxBlock, kHostMaxBlock, Unmap::kNotGiven);
  ASSERT_TRUE(hosted.Valid());
  hosted.SetControl(kCh2Volume, 100.0f);
  const auto* state =
    static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(hosted.Lilv(), LV2_STATE__interface));
  ASSERT_NE(state, nullptr);
  struct Stored
  {
    const iplug::IByteChunk& chunk;
    LV2_URID key;
    LV2_URID type;
  } stored{chunk, World::Get().urids.Map("urn:tarnwick:ondavel#state"), World::Get().urids.Map(LV2_ATOM__Chunk)};
  const LV2_State_Retrieve_Function retrieve = [](LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                                                  uint32_t* flags) -> const void* {
    const auto& s = *static_cast<const Stored*>(handle);
    if (key != s.key)
      return nullptr;
    *size = static_cast<size_t>(s.chunk.Size());
    *type = s.type;
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    return s.chunk.GetData();
  };
  ASSERT_EQ(state->restore(lilv_instance_get_handle(hosted.Lilv()), retrieve, &stored, 0, hosted.Features()),
            LV2_STATE_SUCCESS);
  EXPECT_TRUE(SoundsWithin(hosted, std::chrono::seconds(10))) << "no grains without an editor";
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
