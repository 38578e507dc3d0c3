// The granular voice: the random sequence and the first grains it fixes, full slots, the grain
// fields a spawn derives from its parameters, the level of sounding grains, grains set through
// their slot records on every target, the doubler mix, and reads that stay inside the published
// sample whatever the parameter fields hold.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "instrument/dsp/OndavelCh2Engine.h"
#include "tests/support/WavBytes.h"

namespace
{

// Quiet NaN and the infinities go into parameter fields below, to check that spawns and reads stay
// bounded on values no control would deliver.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Every test sample is published at this rate, so Ramp(kFileRate) is one second of audio and the
// loops of kFileRate frames cover it once.
constexpr uint32_t kFileRate = 44100;

// Holds the two outputs and the two scope values of one Process call. The volume test shows that
// the scope is not scaled by the volume, so level checks read the scope.
struct Frame
{
  double outL = 0.0;
  double outR = 0.0;
  double scopeL = 0.0;
  double scopeR = 0.0;
};

// Advances the voice by exactly one frame into a fresh zeroed Frame, so a value left from an
// earlier call cannot satisfy an assertion.
Frame RunFrame(OndavelCh2Engine& voice)
{
  Frame f;
  voice.Process(f.outL, f.outR, f.scopeL, f.scopeR);
  return f;
}

// Counts the slots whose active flag is set, whether or not the grain is audible yet.
int ActiveGrains(const OndavelCh2Engine& voice)
{
  return static_cast<int>(
    std::count_if(voice.mGrains.begin(), voice.mGrains.end(), [](const auto& g) { return g.active; }));
}

// Builds mono 16-bit PCM WAV bytes at kFileRate and publishes them. An ASSERT in a void helper
// returns only from this helper, so the calling test goes on after a failed publish.
void PublishSamples(OndavelSample& sample, const std::vector<float>& samples)
{
  const std::vector<unsigned char> wav = test_support::MakeWav(test_support::WavFormat::Pcm16, 1, kFileRate, samples);
  ASSERT_TRUE(sample.Publish(wav.data(), wav.size()));
}

// A voice reading a sample, as the instrument builds it.
struct VoiceWithSample
{
  // The sample is published before the voice is given its pointer, so the voice never holds a
  // source that has not been published.
  explicit VoiceWithSample(const std::vector<float>& samples)
  {
    PublishSamples(*sample, samples);
    voice->mSource = sample.get();
  }
  // The voice holds a raw pointer into this sample. Members are destroyed in reverse order, so the
  // voice goes before the sample it reads.
  std::unique_ptr<OndavelSample> sample = std::make_unique<OndavelSample>();
  std::unique_ptr<OndavelCh2Engine> voice = std::make_unique<OndavelCh2Engine>();
};

// A sawtooth that repeats every 64 frames, from -0.5 up to 0.484375. Every value is a multiple of
// 1/64, so the 16-bit quantisation keeps it exact.
std::vector<float> Ramp(int numFrames)
{
  std::vector<float> samples(numFrames);
  for (int i = 0; i < numFrames; ++i)
    samples[i] = static_cast<float>(i % 64) / 64.0f - 0.5f;
  return samples;
}

// Pins the generator: the constructed state, one uniform draw and the state after it. The state is
// then reset to kDefaultRngSeed, so RandomSigned starts from a known state.
TEST(OndavelCh2Engine, FirstDrawOfTheGenerator)
{
  auto voice = std::make_unique<OndavelCh2Engine>();
  EXPECT_EQ(voice->mRngState, 0x0051EED3u);
  EXPECT_EQ(voice->RandomUniform(), 0.5506831407546997);
  EXPECT_EQ(voice->mRngState, 0x8CF992D6u);
  voice->mRngState = OndavelCh2Engine::kDefaultRngSeed;
  EXPECT_EQ(voice->RandomSigned(), 0.10136628150939941);
}

// With no source, the first frame still spawns one grain. Its fields follow from the default
// parameters and the first draws, and the scope and output stay zero.
TEST(OndavelCh2Engine, FirstFrameSpawnsTheKnownGrainWithoutASample)
{
  auto voice = std::make_unique<OndavelCh2Engine>();
  const Frame f = RunFrame(*voice);

  const auto& grain = voice->mGrains[0];
  EXPECT_TRUE(grain.active);
  EXPECT_EQ(ActiveGrains(*voice), 1);
  EXPECT_EQ(grain.increment, 1.0 / 5398.213211626052);
  // The grain has already advanced once in the frame that spawned it, so pos equals one increment.
  EXPECT_EQ(grain.pos, grain.increment);
  EXPECT_EQ(grain.pitchHz, 440.0);
  EXPECT_EQ(grain.attack, 0.49999999999999994);
  EXPECT_EQ(grain.gainL, 0.7601810969925803);
  EXPECT_EQ(grain.gainR, 0.6497112433805938);
  // There is no sample to span, so span is zero.
  EXPECT_EQ(grain.span, 0.0);
  EXPECT_EQ(voice->mLastGrainPan, static_cast<float>(-0.09955923557281494));
  EXPECT_EQ(voice->mGrainsSpawned.load(), 1);
  // The interval drawn at this spawn. The next test counts frames against this value.
  EXPECT_EQ(voice->mSpawnCountdown, 6290.245348960161);
  EXPECT_EQ(f.scopeL, 0.0);
  EXPECT_EQ(f.outR, 0.0);
}

// With about 6290.25 left after the first frame, the frames indexed 0 to 6290 keep the count at
// one, and the frame indexed 6291 makes the second spawn.
TEST(OndavelCh2Engine, SecondSpawnHappensInFrame6291)
{
  auto voice = std::make_unique<OndavelCh2Engine>();
  for (int frame = 0; frame <= 6290; ++frame)
    RunFrame(*voice);
  EXPECT_EQ(voice->mGrainsSpawned.load(), 1);
  RunFrame(*voice);
  EXPECT_EQ(voice->mGrainsSpawned.load(), 2);
}

// Grains that outlive the test: each spawn takes the next slot.
void FillSlots(OndavelCh2Engine& voice, int count)
{
  // A duration of a billion milliseconds keeps each spawned grain active for longer than any test
  // here runs.
  voice.mDurationMs = 1e9;
  for (int i = 0; i < count; ++i)
    voice.SpawnGrain();
}

// When every slot is taken, the frame makes no grain but still consumes exactly one random draw
// for the next interval.
TEST(OndavelCh2Engine, FullSlotsSkipTheSpawnButStillDrawTheInterval)
{
  auto voice = std::make_unique<OndavelCh2Engine>();
  FillSlots(*voice, OndavelCh2Engine::kMaxGrains);
  ASSERT_EQ(ActiveGrains(*voice), OndavelCh2Engine::kMaxGrains);
  // Zeroed so that any spawn made by the coming frame would show as 1.
  voice->mGrainsSpawned = 0;
  auto reference = std::make_unique<OndavelCh2Engine>();
  reference->mRngState = voice->mRngState;
  // One NextRandom stands for the single interval draw. A second draw, or none, would leave the
  // states unequal.
  reference->NextRandom();

  RunFrame(*voice);
  EXPECT_EQ(voice->mGrainsSpawned.load(), 0);
  EXPECT_EQ(voice->mRngState, reference->mRngState);
  // A positive countdown shows that a fresh interval was set, even though no grain was made.
  EXPECT_GT(voice->mSpawnCountdown, 0.0);
}

// High density with long grains wants more grains than there are slots. The peak must reach
// kMaxGrains, and total spawns above it show that the slots of ended grains are reused.
TEST(OndavelCh2Engine, DenseLongGrainsFillEverySlot)
{
  VoiceWithSample fixture(Ramp(kFileRate));
  auto& voice = *fixture.voice;
  voice.mDensity = 120.0;
  voice.mDurationMs = 800.0;
  int most = 0;
  for (int frame = 0; frame < static_cast<int>(kFileRate); ++frame)
  {
    RunFrame(voice);
    most = std::max(most, ActiveGrains(voice));
  }
  EXPECT_EQ(most, OndavelCh2Engine::kMaxGrains);
  EXPECT_GT(voice.mGrainsSpawned.load(), OndavelCh2Engine::kMaxGrains);
}

// What one spawn makes of a parameter value, including values outside the delivered ranges.
TEST(OndavelCh2Engine, SpawnDerivesTheGrainFromItsParameters)
{
  using Field = RelaxedValue<double> OndavelCh2Engine::*;
  using GrainField = double OndavelCh2Engine::Grain::*;
  // Each case writes one parameter through a member pointer, spawns once and reads one field of
  // slot 0.
  struct Case
  {
    Field field;
    double value;
    GrainField grainField;
    double expected;
  };
  // Worked values: the pitch is clamped to 20..8000 Hz and NaN gives the midpoint (20 + 8000) / 2
  // = 4010. NaN shape gives the default attack 0.49999999999999994. Zero spread gives equal gains
  // of about 0.7071, and -inf puts the right gain at 1. NaN or zero duration gives increment 1.0,
  // a grain that lasts one frame.
  const Case cases[] = {
    {&OndavelCh2Engine::mEnvShape, 0.0, &OndavelCh2Engine::Grain::attack, 0.05},
    {&OndavelCh2Engine::mEnvShape, 1.0, &OndavelCh2Engine::Grain::attack, 0.95},
    {&OndavelCh2Engine::mEnvShape, 3.0, &OndavelCh2Engine::Grain::attack, 0.95},
    {&OndavelCh2Engine::mEnvShape, kNaN, &OndavelCh2Engine::Grain::attack, 0.49999999999999994},
    {&OndavelCh2Engine::mPitchHz, 22.0, &OndavelCh2Engine::Grain::pitchHz, 22.0},
    {&OndavelCh2Engine::mPitchHz, 1.0, &OndavelCh2Engine::Grain::pitchHz, 20.0},
    {&OndavelCh2Engine::mPitchHz, kInf, &OndavelCh2Engine::Grain::pitchHz, 8000.0},
    {&OndavelCh2Engine::mPitchHz, kNaN, &OndavelCh2Engine::Grain::pitchHz, 4010.0},
    {&OndavelCh2Engine::mStereoSpread, 0.0, &OndavelCh2Engine::Grain::gainL, 0.7071067811865476},
    {&OndavelCh2Engine::mStereoSpread, 0.0, &OndavelCh2Engine::Grain::gainR, 0.7071067811865475},
    {&OndavelCh2Engine::mStereoSpread, kNaN, &OndavelCh2Engine::Grain::gainL, 0.7071067811865476},
    {&OndavelCh2Engine::mStereoSpread, -kInf, &OndavelCh2Engine::Grain::gainR, 1.0},
    {&OndavelCh2Engine::mDurationMs, kNaN, &OndavelCh2Engine::Grain::increment, 1.0},
    {&OndavelCh2Engine::mDurationMs, 0.0, &OndavelCh2Engine::Grain::increment, 1.0},
  };
  // A fresh voice for each case, so every spawn starts from the same generator state.
  for (const Case& c : cases)
  {
    auto voice = std::make_unique<OndavelCh2Engine>();
    (*voice).*c.field = c.value;
    voice->SpawnGrain();
    EXPECT_EQ(voice->mGrains[0].*c.grainField, c.expected) << "parameter value " << c.value;
  }
}

// On a constant 0.5 sample, the grain spawned in frame one adds nothing yet, and the next frame is
// heard.
TEST(OndavelCh2Engine, AGrainStartsSilentAndSoundsFromItsSecondFrame)
{
  VoiceWithSample fixture(std::vector<float>(kFileRate, 0.5f));
  auto& voice = *fixture.voice;
  EXPECT_EQ(RunFrame(voice).scopeL, 0.0);
  EXPECT_GT(RunFrame(voice).scopeL, 0.0);
}

// n identical grains at their envelope peak on a constant sample of 0.5 each give 0.5.
TEST(OndavelCh2Engine, SoundingGrainsAreScaledByOneOverRootN)
{
  struct Case
  {
    int grains;
    double expected;
  };
  // Worked numbers: n grains each give 0.5, so the sum is 0.5n, scaled by 1/sqrt(n). For 8 that is
  // 4/2.828 = 1.414, and for 64 it is 32/8 = 4. gainR is 0, so the right scope stays zero.
  for (const Case c : {Case{0, 0.0}, Case{1, 0.5}, Case{8, 1.414213562373095}, Case{64, 4.0}})
  {
    VoiceWithSample fixture(std::vector<float>(1000, 0.5f));
    auto& voice = *fixture.voice;
    // Pushes the next spawn far beyond one frame, so only the grains written here sound.
    voice.mSpawnCountdown = 1e12;
    // Spawning first marks the slots as used; their records are then overwritten with the fixed
    // grain, pos 0.5 under attack 0.5.
    FillSlots(voice, c.grains);
    for (int i = 0; i < c.grains; ++i)
      voice.mGrains[i] = {.active = true,
                          .pos = 0.5,
                          .increment = 0.001,
                          .pitchHz = 440.0,
                          .gainL = 1.0,
                          .gainR = 0.0,
                          .attack = 0.5,
                          .start = 0.0,
                          .span = 100.0};
    const Frame f = RunFrame(voice);
    EXPECT_DOUBLE_EQ(f.scopeL, c.expected) << c.grains << " grains";
    EXPECT_EQ(f.scopeR, 0.0);
  }
}

// Grains written as slot records, at points of their envelopes other than the peak and with an
// attack other than the one they spawned with: every target renders them as the reference does.
TEST(OndavelCh2Engine, GrainsSetThroughTheirSlotsRenderAlikeOnEveryTarget)
{
  // Grains at envelope points other than the peak, with differing pan gains and attacks.
  const OndavelCh2Engine::Grain grains[] = {
    {.active = true,
     .pos = 0.25,
     .increment = 0.001,
     .pitchHz = 440.0,
     .gainL = 1.0,
     .gainR = 0.5,
     .attack = 0.5,
     .start = 0.0,
     .span = 100.0},
    {.active = true,
     .pos = 0.75,
     .increment = 0.001,
     .pitchHz = 440.0,
     .gainL = 0.5,
     .gainR = 1.0,
     .attack = 0.25,
     .start = 0.0,
     .span = 100.0},
    {.active = true,
     .pos = 0.1,
     .increment = 0.001,
     .pitchHz = 440.0,
     .gainL = 0.8,
     .gainR = 0.6,
     .attack = 0.95,
     .start = 0.0,
     .span = 100.0},
  };
  // Builds a fresh voice and sample for each target, so no state carries over between renders.
  auto render = [&](DspTarget target) {
    VoiceWithSample fixture(std::vector<float>(1000, 0.5f));
    auto& voice = *fixture.voice;
    voice.SetDspTarget(target);
    voice.mSpawnCountdown = 1e12;
    FillSlots(voice, 3);
    for (int i = 0; i < 3; ++i)
      voice.mGrains[i] = grains[i];
    return RunFrame(voice);
  };
  // The reference is checked against the closed form first; every other target is then held to the
  // reference.
  const Frame reference = render(DspTarget::kReference);
  // Envelopes 1, 1 + cos(2 pi / 3) and 1 - cos(pi / 9.5), each on 0.5 * 0.5, over sqrt(3).
  EXPECT_NEAR(reference.scopeL,
              (1.0 + 0.5 * 0.5 + 0.8 * (1.0 - std::cos(std::numbers::pi / 9.5))) * 0.25 / std::sqrt(3.0), 1e-15);
  // Targets this processor cannot run are skipped. Each one that can run must match both scope
  // channels within 1e-15.
  for (DspTarget target : {DspTarget::kSse2, DspTarget::kAvx2, DspTarget::kAvx512})
    if (DspTargetRuns(target))
    {
      const Frame f = render(target);
      EXPECT_NEAR(f.scopeL, reference.scopeL, 1e-15) << DspTargetName(target);
      EXPECT_NEAR(f.scopeR, reference.scopeR, 1e-15) << DspTargetName(target);
    }
}

// At full doubling, until the taps reach written data, the doubled voice must equal the dry one
// scaled by exactly 1/sqrt(2) for 300 frames.
TEST(OndavelCh2Engine, DoublingMixesAtEqualPowerAndTheLinesAlwaysRecord)
{
  VoiceWithSample dryFixture(Ramp(kFileRate));
  VoiceWithSample doubledFixture(Ramp(kFileRate));
  auto& dry = *dryFixture.voice;
  auto& doubled = *doubledFixture.voice;
  doubled.mDoubling = 1.0;
  // Until the shortest tap reaches the first write, the taps read silence.
  for (int frame = 0; frame < 300; ++frame)
  {
    const Frame a = RunFrame(dry);
    const Frame b = RunFrame(doubled);
    ASSERT_EQ(b.scopeL, a.scopeL * (1.0 / std::sqrt(2.0))) << "frame " << frame;
    ASSERT_EQ(b.scopeR, a.scopeR * (1.0 / std::sqrt(2.0))) << "frame " << frame;
  }
  // Even with doubling at zero, the dry voice's delay lines hold nonzero samples, so they are
  // written on every frame.
  EXPECT_TRUE(std::any_of(dry.mDelayL.begin(), dry.mDelayL.end(), [](float s) { return s != 0.0f; }));
  EXPECT_TRUE(std::any_of(dry.mDelayR.begin(), dry.mDelayR.end(), [](float s) { return s != 0.0f; }));
}

// Zero volume must zero both outputs while the scope still sounds within 2000 frames.
TEST(OndavelCh2Engine, ZeroVolumeSilencesTheOutputButNotTheScope)
{
  VoiceWithSample fixture(Ramp(kFileRate));
  auto& voice = *fixture.voice;
  voice.mVolume = 0.0;
  bool scopeSounded = false;
  for (int frame = 0; frame < 2000; ++frame)
  {
    const Frame f = RunFrame(voice);
    ASSERT_EQ(f.outL, 0.0);
    ASSERT_EQ(f.outR, 0.0);
    scopeSounded = scopeSounded || f.scopeL != 0.0;
  }
  EXPECT_TRUE(scopeSounded);
}

// A grain longer than the sample starts at its first frame and its reads stop at the last.
TEST(OndavelCh2Engine, GrainsLongerThanTheSampleStartAtZero)
{
  // 1000 frames, with a duration of 1500/44.1 ms, which is 1500 frames at 44.1 kHz, longer than
  // the sample. Full jitter with no spread still must start every active grain at 0.
  VoiceWithSample fixture(Ramp(1000));
  auto& voice = *fixture.voice;
  voice.mDurationMs = 1500.0 / 44.1;
  voice.mDurationSpread = 0.0;
  voice.mJitter = 1.0;
  voice.mDensity = 120.0;
  for (int frame = 0; frame < static_cast<int>(kFileRate); ++frame)
  {
    RunFrame(voice);
    for (const auto& grain : voice.mGrains)
      ASSERT_TRUE(!grain.active || grain.start == 0.0) << "frame " << frame;
  }
  EXPECT_GT(voice.mGrainsSpawned.load(), 100);
}

// No value of a parameter field, rate or position may make the voice read outside the sample
// (the sanitizer build checks every read), stall it, or leave it stuck on a bad playhead.
TEST(OndavelCh2Engine, OutOfRangeValuesNeverReadOutsideTheSample)
{
  using Apply = void (*)(OndavelCh2Engine&);
  // Each lambda spoils a single field, including a zero, tiny or NaN sample rate, on an otherwise
  // default voice.
  const Apply cases[] = {
    [](OndavelCh2Engine& v) { v.mPitchHz = kNaN; },        [](OndavelCh2Engine& v) { v.mPitchHz = kInf; },
    [](OndavelCh2Engine& v) { v.mPitchHz = -kInf; },       [](OndavelCh2Engine& v) { v.mPitchHz = 1e300; },
    [](OndavelCh2Engine& v) { v.mJitter = kNaN; },         [](OndavelCh2Engine& v) { v.mJitter = kInf; },
    [](OndavelCh2Engine& v) { v.mJitter = -1e300; },       [](OndavelCh2Engine& v) { v.mDurationMs = kInf; },
    [](OndavelCh2Engine& v) { v.mDurationMs = -kInf; },    [](OndavelCh2Engine& v) { v.mDurationSpread = kNaN; },
    [](OndavelCh2Engine& v) { v.mEnvShape = kInf; },       [](OndavelCh2Engine& v) { v.mStereoSpread = kNaN; },
    [](OndavelCh2Engine& v) { v.mDensitySpread = kNaN; },  [](OndavelCh2Engine& v) { v.mPlayhead = kNaN; },
    [](OndavelCh2Engine& v) { v.mPlayhead = -kInf; },      [](OndavelCh2Engine& v) { v.mDoublerTimeMs = kNaN; },
    [](OndavelCh2Engine& v) { v.mDoublerTimeMs = kInf; },  [](OndavelCh2Engine& v) { v.mDoublerTimeMs = -kInf; },
    [](OndavelCh2Engine& v) { v.mDoublerTimeMs = 1e300; }, [](OndavelCh2Engine& v) { v.mDoublerTimeMs = -1e300; },
    [](OndavelCh2Engine& v) { v.mSampleRate = 0.0; },      [](OndavelCh2Engine& v) { v.mSampleRate = 1e-300; },
    [](OndavelCh2Engine& v) { v.mSampleRate = kNaN; },
  };
  // A 64-frame sample keeps every read close to both ends, where an unclamped index would fall
  // outside.
  constexpr int kNumFrames = 64;
  int index = 0;
  for (const Apply apply : cases)
  {
    VoiceWithSample fixture(Ramp(kNumFrames));
    auto& voice = *fixture.voice;
    voice.mDensity = 120.0;
    voice.mDoubling = 0.5;
    voice.mDoublerFeedback = 0.5;
    apply(voice);
    for (int frame = 0; frame < 2000; ++frame)
    {
      const Frame f = RunFrame(voice);
      ASSERT_TRUE(std::isfinite(f.outL) && std::isfinite(f.outR)) << "case " << index << ", frame " << frame;
      // The playhead must stay finite and non-negative after each frame, or later grains would
      // start from a bad position.
      ASSERT_TRUE(std::isfinite(voice.mPlayhead) && voice.mPlayhead >= 0.0) << "case " << index << ", frame " << frame;
    }
    ++index;
  }
}

// A shorter sample published while grains sound: the playhead loses the new length once per
// frame until it fits, and the old grains read the new sample clamped to its last frame.
TEST(OndavelCh2Engine, AShorterSamplePublishedMidGrainIsReadInside)
{
  VoiceWithSample fixture(Ramp(kFileRate));
  auto& voice = *fixture.voice;
  voice.mDensity = 120.0;
  voice.mDurationMs = 800.0;
  voice.mPitchHz = 880.0;
  for (int frame = 0; frame < 20000; ++frame)
    RunFrame(voice);
  // Ensures the playhead is far beyond the 100-frame sample that replaces the current one.
  ASSERT_GT(voice.mPlayhead, 30000.0);

  constexpr int kShort = 100;
  // Republished while long grains are still sounding, so their old start and span exceed the new
  // length.
  PublishSamples(*fixture.sample, Ramp(kShort));
  for (int frame = 0; frame < 1000; ++frame)
  {
    const Frame f = RunFrame(voice);
    ASSERT_TRUE(std::isfinite(f.outL) && std::isfinite(f.outR));
  }
  // Within 1000 frames the playhead has come back inside the short sample.
  EXPECT_LT(voice.mPlayhead, kShort);
}

} // namespace
