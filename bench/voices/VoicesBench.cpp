// Cost of the two voices per frame, once per vector target this processor runs (the label names
// it; the program itself uses the best). Each iteration runs the voice on that target for a
// block of frames, the same voice on the scalar reference path for as many, and then a "floor":
// a loop that makes only the C library calls the reference voice makes per frame (chord voice:
// 4 sin, 10 pow, 4 tanh; granular voice: one cos per sounding grain, 2 sin, 2 sqrt, 2 tanh) on
// varying inputs. All three are timed in this thread's CPU time. The reported time is the
// vector voice's; the counters give its real-time factor at 48 kHz, its cost as a multiple of
// the floor (x_floor) and of the reference path (x_reference).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "instrument/dsp/OndavelCh1Engine.h"
#include "instrument/dsp/OndavelCh2Engine.h"
#include "tests/support/VoiceRender.h"
#include "tests/support/ThreadCpuClock.h"

namespace
{

using Clock = ondavel_test::ThreadCpuClock;

constexpr double kRate = 48000.0;
constexpr int kBlockFrames = 4800;
constexpr uint32_t kSampleFileRate = 44100;
constexpr int kSampleSeconds = 10;
constexpr int kWarmUpFrames = 96000; // long enough for the grain slots to reach a steady load

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Runs vector, reference and floor blocks in turn (so all see the same machine state) and reports.
template <typename VoiceBlock, typename ReferenceBlock, typename FloorBlock>
void MeasureAgainstFloor(benchmark::State& state, DspTarget target, VoiceBlock runVoice, ReferenceBlock runReference,
                         FloorBlock runFloor)
{
  double voiceSeconds = 0.0;
  double referenceSeconds = 0.0;
  double floorSeconds = 0.0;
  for (auto _ : state)
  {
    const auto t0 = Clock::now();
    runVoice();
    const auto t1 = Clock::now();
    runReference();
    const auto t2 = Clock::now();
    runFloor();
    const auto t3 = Clock::now();
    voiceSeconds += Seconds(t1 - t0);
    referenceSeconds += Seconds(t2 - t1);
    floorSeconds += Seconds(t3 - t2);
    state.SetIterationTime(Seconds(t1 - t0));
  }
  const double frames = static_cast<double>(state.iterations()) * kBlockFrames;
  state.SetItemsProcessed(static_cast<int64_t>(frames));
  state.SetLabel(DspTargetName(target));
  state.counters["rt_factor_48k"] = frames / voiceSeconds / kRate;
  state.counters["floor_rt_factor_48k"] = frames / floorSeconds / kRate;
  state.counters["x_floor"] = voiceSeconds / floorSeconds;
  state.counters["x_reference"] = voiceSeconds / referenceSeconds;
}

// ---- chord voice

void SetChordDefaults(OndavelCh1Engine& voice)
{
  voice.SetSampleRate(kRate);
  voice.mGain = 1.0;
  voice.mRootFreq = 110.0;
  voice.mDetune = 0.3;
  voice.mLFORate = 0.06467270065773574;
  voice.mCutoff = 2000.0;
  voice.mResonance = 0.3;
}

// A phase in [0, 1) that moves by an irrational step each frame, so that the floor's arguments
// vary over the same ranges as the voice's.
double NextPhase(double phase)
{
  constexpr double kStep = 0.6180339887498949;
  phase += kStep;
  return phase >= 1.0 ? phase - 1.0 : phase;
}

// 4 sin, 10 pow and 4 tanh per frame: vibrato sines over 0..2.6 turns, powers of two for chord
// notes, vibrato and detune, and tanh of filter-sized signals.
double ChordFloor(int frames, double& phase)
{
  double sum = 0.0;
  for (int i = 0; i < frames; ++i)
  {
    phase = NextPhase(phase);
    for (int k = 0; k < 4; ++k)
    {
      sum += std::sin(2.0 * std::numbers::pi * (phase + 0.19 * k));
      sum += std::pow(2.0, (4.0 * k + phase) / 12.0);
      sum += std::pow(2.0, (phase - 0.5) * 0.025);
      sum += std::tanh((phase - 0.5) * (k + 1));
    }
    sum += std::pow(2.0, -phase * 0.0167) + std::pow(2.0, phase * 0.0167);
  }
  return sum;
}

void RunChordBlock(OndavelCh1Engine& voice)
{
  for (int i = 0; i < kBlockFrames; ++i)
  {
    double l = 0.0;
    double r = 0.0;
    voice.Process(l, r);
    benchmark::DoNotOptimize(l);
    benchmark::DoNotOptimize(r);
  }
}

void BM_ChordVoice(benchmark::State& state, DspTarget target, double cutoffHz, double resonance)
{
  OndavelCh1Engine voice;
  OndavelCh1Engine reference;
  for (OndavelCh1Engine* v : {&voice, &reference})
  {
    SetChordDefaults(*v);
    v->mCutoff = cutoffHz;
    v->mResonance = resonance;
  }
  voice.SetDspTarget(target);
  reference.SetDspTarget(DspTarget::kReference);
  double phase = 0.0;
  MeasureAgainstFloor(
    state, target, [&] { RunChordBlock(voice); }, [&] { RunChordBlock(reference); },
    [&] { benchmark::DoNotOptimize(ChordFloor(kBlockFrames, phase)); });
}

// ---- granular voice

std::unique_ptr<OndavelSample> MakeNoiseAndSineSample()
{
  constexpr double kToneHz = 220.0;
  const std::vector<float> samples =
    ondavel_test::NoiseAndSine(kSampleFileRate * kSampleSeconds, kSampleFileRate, kToneHz, 1);
  auto sample = std::make_unique<OndavelSample>();
  const std::vector<unsigned char> wav =
    test_support::MakeWav(test_support::WavFormat::Pcm16, 1, kSampleFileRate, samples);
  if (!sample->Publish(wav.data(), wav.size()))
    return nullptr;
  return sample;
}

// One cos per sounding grain over 0..pi (the envelope's range), 2 sin of the doubler's
// modulation, 2 sqrt and 2 tanh of signal-sized values per frame.
double GrainFloor(int frames, int grains, double& phase)
{
  constexpr double kGrainPhaseStep = 0.015625;
  double sum = 0.0;
  for (int i = 0; i < frames; ++i)
  {
    phase = NextPhase(phase);
    double grainPhase = phase;
    for (int g = 0; g < grains; ++g)
    {
      sum += std::cos(grainPhase * std::numbers::pi);
      grainPhase += kGrainPhaseStep;
      grainPhase = grainPhase >= 1.0 ? grainPhase - 1.0 : grainPhase;
    }
    sum += std::sin(2.0 * std::numbers::pi * phase) + std::sin(2.0 * std::numbers::pi * phase + 2.0943951);
    sum += 1.0 / std::sqrt(1.0 + phase * grains) + 1.0 / std::sqrt(1.0 + phase);
    sum += std::tanh(phase - 0.5) + std::tanh(0.5 - phase);
  }
  return sum;
}

struct GrainSettings
{
  double density;
  double durationMs;
  double doubling;
  double feedback;
};

std::unique_ptr<OndavelCh2Engine> MakeGranularVoice(OndavelSample& sample, DspTarget target, GrainSettings settings)
{
  auto voice = std::make_unique<OndavelCh2Engine>();
  voice->SetDspTarget(target);
  voice->mSource = &sample;
  voice->mSampleRate = kRate;
  voice->mVolume = 1.0;
  voice->mDensity = settings.density;
  voice->mDurationMs = settings.durationMs;
  voice->mDoubling = settings.doubling;
  voice->mDoublerFeedback = settings.feedback;
  double l = 0.0;
  double r = 0.0;
  double scopeL = 0.0;
  double scopeR = 0.0;
  for (int i = 0; i < kWarmUpFrames; ++i)
    voice->Process(l, r, scopeL, scopeR);
  return voice;
}

void RunGranularBlock(OndavelCh2Engine& voice)
{
  for (int i = 0; i < kBlockFrames; ++i)
  {
    double l = 0.0;
    double r = 0.0;
    double scopeL = 0.0;
    double scopeR = 0.0;
    voice.Process(l, r, scopeL, scopeR);
    benchmark::DoNotOptimize(l);
    benchmark::DoNotOptimize(r);
  }
}

void BM_GranularVoice(benchmark::State& state, DspTarget target, GrainSettings settings)
{
  const std::unique_ptr<OndavelSample> sample = MakeNoiseAndSineSample();
  if (!sample)
  {
    state.SkipWithError("the generated sample did not publish");
    return;
  }
  const std::unique_ptr<OndavelCh2Engine> voice = MakeGranularVoice(*sample, target, settings);
  const std::unique_ptr<OndavelCh2Engine> reference = MakeGranularVoice(*sample, DspTarget::kReference, settings);

  double phase = 0.0;
  int sounding = 0;
  double soundingTotal = 0.0;
  MeasureAgainstFloor(
    state, target,
    [&] {
      RunGranularBlock(*voice);
      sounding = static_cast<int>(
        std::count_if(voice->mGrains.begin(), voice->mGrains.end(), [](const auto& g) { return g.active; }));
      soundingTotal += sounding;
    },
    [&] { RunGranularBlock(*reference); },
    [&] { benchmark::DoNotOptimize(GrainFloor(kBlockFrames, sounding, phase)); });
  state.counters["grains"] = soundingTotal / static_cast<double>(state.iterations());
}

} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  for (DspTarget target : {DspTarget::kAvx512, DspTarget::kAvx2, DspTarget::kSse2})
  {
    if (!DspTargetRuns(target))
      continue;
    const std::string suffix = std::string("/") + DspTargetName(target);
    benchmark::RegisterBenchmark(("BM_ChordVoice/defaults" + suffix).c_str(), BM_ChordVoice, target, 2000.0, 0.3)
      ->UseManualTime();
    benchmark::RegisterBenchmark(("BM_ChordVoice/open_resonant" + suffix).c_str(), BM_ChordVoice, target, 20000.0, 1.0)
      ->UseManualTime();
    benchmark::RegisterBenchmark(("BM_GranularVoice/defaults" + suffix).c_str(), BM_GranularVoice, target,
                                 GrainSettings{8.0, 120.0, 0.0, 0.0})
      ->UseManualTime();
    benchmark::RegisterBenchmark(("BM_GranularVoice/worst_case_64_grains" + suffix).c_str(), BM_GranularVoice, target,
                                 GrainSettings{120.0, 800.0, 1.0, 0.95})
      ->UseManualTime();
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
