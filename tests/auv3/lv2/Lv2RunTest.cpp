// The bundle's binary in a lilv host renders what the instrument renders when called directly,
// at every rate and block size; takes any control value without a non-finite sample; plays a
// restored state's sample without an editor, in a host that gives nothing but urid:map and
// options; allocates nothing in run. Instances come only at rates the instrument plays at,
// start afresh when activated again, run with subnormals flushed, and leave other instances'
// work alone when freed.
#include <gtest/gtest.h>

#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

#include "Lv2TestHost.h"
#include "instrument/Ondavel.h"
#include "kit/auv3/AUv3MainQueue.h"
#include "kit/iplug/FlushDenormals.h"
#include "kit/iplug/HeadlessHost.h"
#include "tests/instrument/PageFixture.h"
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

struct MidiEvent
{
  int64_t frame;
  std::vector<uint8_t> bytes;
  bool operator==(const MidiEvent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const MidiEvent& event)
{
  out << event.frame << ":";
  for (const uint8_t byte : event.bytes)
    out << " " << static_cast<int>(byte);
  return out;
}

std::vector<MidiEvent> EventsOf(const LV2_Atom_Sequence& sequence)
{
  test_support::UridMap& urids = World::Get().urids;
  std::vector<MidiEvent> events;
  if (sequence.atom.type != urids.Map(LV2_ATOM__Sequence))
  {
    ADD_FAILURE() << "the MIDI output holds no sequence";
    return events;
  }
  LV2_ATOM_SEQUENCE_FOREACH(&sequence, event)
  {
    EXPECT_EQ(event->body.type, urids.Map(LV2_MIDI__MidiEvent));
    const auto* bytes = static_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(&event->body));
    events.push_back({event->time.frames, std::vector<uint8_t>(bytes, bytes + event->body.size)});
  }
  return events;
}

// The host's MIDI comes out of the MIDI output as it went in: every message, whatever its
// length, in order and at its frame, also in runs longer than the plug-in renders at once; a run
// without MIDI leaves an empty sequence there.
TEST(Lv2Run, PassesTheHostsMidiThroughInOrderAndOnTime)
{
  constexpr int kLong = 3 * lv2::Plugin::kDefaultScratchFrames + 17;
  Instance hosted(Where::kBundle, 48000.0, 0, kLong);
  ASSERT_TRUE(hosted.Valid());
  const struct
  {
    int frames;
    std::vector<MidiEvent> events;
  } kRuns[] = {
    {512,
     {{0, {0x90, 60, 100}},
      {17, {0xB0, 7, 64}},
      {17, {0x80, 60, 0}},
      {300, {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}},
      {400, {0xF8}},
      {511, {0xE0, 0, 64}}}},
    {64, {}},
    {kLong, {{5, {0x91, 61, 90}}, {20000, {0x81, 61, 0}}, {kLong - 1, {0xC0, 3}}}},
  };
  for (const auto& run : kRuns)
  {
    SCOPED_TRACE(run.frames);
    for (const MidiEvent& event : run.events)
      hosted.AddMidi(static_cast<uint32_t>(event.frame), event.bytes);
    hosted.Run(run.frames);
    EXPECT_EQ(EventsOf(hosted.MidiOut()), run.events);
  }
}

// A MIDI output too small for the input takes the events that fit, in order, and nothing is
// written past it; one too small even for an empty sequence is left as the host gave it.
TEST(Lv2Run, AFullMidiOutputTakesTheEventsThatFit)
{
  Instance hosted(Where::kBundle, 48000.0);
  ASSERT_TRUE(hosted.Valid());
  constexpr uint32_t kShortEvent = sizeof(LV2_Atom_Event) + 8; // three bytes, padded
  const std::vector<MidiEvent> sent = {
    {0, {0x90, 60, 100}}, {1, {0x90, 64, 100}}, {2, {0x90, 67, 100}}, {3, {0x90, 72, 100}}};
  const uint32_t capacity = sizeof(LV2_Atom_Sequence_Body) + 2 * kShortEvent;
  hosted.SetMidiOutCapacity(capacity);
  for (const MidiEvent& event : sent)
    hosted.AddMidi(static_cast<uint32_t>(event.frame), event.bytes);
  hosted.Run(64);
  EXPECT_EQ(EventsOf(hosted.MidiOut()), std::vector<MidiEvent>(sent.begin(), sent.begin() + 2));
  const auto* after = reinterpret_cast<const uint8_t*>(&hosted.MidiOut()) + sizeof(LV2_Atom) + capacity;
  EXPECT_EQ(after[0], 0xA5) << "the byte past the capacity is the host's";

  hosted.SetMidiOutCapacity(sizeof(LV2_Atom_Sequence_Body) - 1);
  hosted.AddMidi(0, sent[0].bytes);
  hosted.Run(64);
  EXPECT_EQ(hosted.MidiOut().atom.size, sizeof(LV2_Atom_Sequence_Body) - 1);
  EXPECT_EQ(hosted.MidiOut().atom.type, 0u);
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
