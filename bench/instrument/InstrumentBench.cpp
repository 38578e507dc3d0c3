// Cost of the instrument's audio block at 48 kHz in blocks of 64 frames, at the defaults with
// both volumes up and at the heaviest setting (64 grains sounding: density 120 Hz, duration
// 800 ms, doubling 100 %, feedback 95 %), once per vector target this processor runs (the label
// names it; the program itself uses the best). Each iteration renders a run of blocks with the
// voices on that target, the same run on a second instrument whose voices take the scalar
// reference path, and then a "floor" over as many frames: only the C library calls the
// reference block makes per frame (chord voice 4 sin, 10 pow, 4 tanh; granular voice one cos
// per sounding grain, 2 sin, 2 sqrt, 2 tanh; the mix 2 tanh; and one exp per block). Counters:
// real-time factor at 48 kHz and the cost as a multiple of the floor (x_floor) and of the
// reference path (x_reference), all timed in this thread's CPU time. Also: UnserializeState
// with its defaults pass.
#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "instrument/Ondavel.h"
#include "kit/iplug/HeadlessHost.h"
#include "tests/support/InstrumentTestSupport.h"
#include "tests/support/ThreadCpuClock.h"

namespace
{
using Clock = ondavel_test::ThreadCpuClock;
using namespace ondavel_test;

constexpr double kRate = 48000.0;
constexpr int kBlockFrames = 64;
constexpr int kBlocksPerIteration = 75; // 100 ms of audio
constexpr int kSampleFrames = 10 * 48000;
constexpr int kWarmUpBlocks = 1500; // two seconds: the grain slots reach a steady load

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

int SoundingGrains(const Ondavel& plug)
{
  int n = 0;
  for (const OndavelCh2Engine::Grain& g : plug.mCh2.mGrains)
    n += g.active ? 1 : 0;
  return n;
}

// The library calls of `frames` frames with `grains` sounding grains, on varying arguments.
double Floor(int frames, int grains, double& phase)
{
  constexpr double kStep = 0.6180339887498949; // an irrational step keeps the arguments moving
  double sum = 0.0;
  for (int i = 0; i < frames; ++i)
  {
    phase += kStep;
    phase = phase >= 1.0 ? phase - 1.0 : phase;
    for (int k = 0; k < 4; ++k)
    {
      sum += std::sin(2.0 * std::numbers::pi * (phase + 0.19 * k));
      sum += std::pow(2.0, (4.0 * k + phase) / 12.0);
      sum += std::pow(2.0, (phase - 0.5) * 0.025);
      sum += std::tanh((phase - 0.5) * (k + 1));
    }
    sum += std::pow(2.0, -phase * 0.0167) + std::pow(2.0, phase * 0.0167);
    for (int g = 0; g < grains; ++g)
      sum += std::cos(2.0 * std::numbers::pi * (phase + 0.01 * g));
    sum += std::sin(2.0 * std::numbers::pi * phase) + std::sin(2.0 * std::numbers::pi * phase + 2.0943951);
    sum += std::sqrt(phase + 1.0) + std::sqrt(phase + 2.0);
    sum += std::tanh(phase - 0.3) + std::tanh(phase - 0.7);  // the doubler's feedback
    sum += std::tanh(phase * 1.5) + std::tanh(-phase * 1.2); // the soft clip per side
  }
  sum += std::exp(-1.0 / (0.008 * kRate + phase));
  return sum;
}

// An instrument with both volumes up and its voices on `target`, warmed up.
struct BenchInstrument
{
  BenchInstrument(DspTarget target, bool worstCase)
  {
    t.plug.mCh1.SetDspTarget(target);
    t.plug.mCh2.SetDspTarget(target);
    PublishSine(t.plug, kSampleFrames);
    SetParam(t.plug, kVolume, 100);
    SetParam(t.plug, kCh2Volume, 100);
    if (worstCase)
    {
      SetParam(t.plug, kCh2Density, 120);
      SetParam(t.plug, kCh2Duration, 800);
      SetParam(t.plug, kCh2Doubling, 100);
      SetParam(t.plug, kCh2DblFeedback, 95);
    }
    for (int b = 0; b < kWarmUpBlocks; ++b)
      Render();
  }

  void Render()
  {
    double* outputs[2] = {left.data(), right.data()};
    for (int b = 0; b < kBlocksPerIteration; ++b)
      t.plug.ProcessBlock(nullptr, outputs, kBlockFrames);
    benchmark::DoNotOptimize(left.data());
  }

  TestInstrument t;
  std::vector<double> left = std::vector<double>(kBlockFrames);
  std::vector<double> right = std::vector<double>(kBlockFrames);
};

void BM_ProcessBlock(benchmark::State& state, DspTarget target, bool worstCase)
{
  BenchInstrument vector(target, worstCase);
  BenchInstrument reference(DspTarget::kReference, worstCase);

  double blockSeconds = 0.0, referenceSeconds = 0.0, floorSeconds = 0.0, phase = 0.0;
  int64_t grainSum = 0;
  for (auto _ : state)
  {
    const auto t0 = Clock::now();
    vector.Render();
    const auto t1 = Clock::now();
    reference.Render();
    const auto t2 = Clock::now();
    const int grains = SoundingGrains(reference.t.plug);
    grainSum += grains;
    double sum = 0.0;
    for (int b = 0; b < kBlocksPerIteration; ++b)
      sum += Floor(kBlockFrames, grains, phase);
    benchmark::DoNotOptimize(sum);
    const auto t3 = Clock::now();
    blockSeconds += Seconds(t1 - t0);
    referenceSeconds += Seconds(t2 - t1);
    floorSeconds += Seconds(t3 - t2);
    state.SetIterationTime(Seconds(t1 - t0));
  }
  const double frames = static_cast<double>(state.iterations()) * kBlocksPerIteration * kBlockFrames;
  state.SetItemsProcessed(static_cast<int64_t>(frames));
  state.SetLabel(DspTargetName(target));
  state.counters["rt_factor_48k"] = frames / blockSeconds / kRate;
  state.counters["x_floor"] = blockSeconds / floorSeconds;
  state.counters["x_reference"] = blockSeconds / referenceSeconds;
  state.counters["grains"] = static_cast<double>(grainSum) / static_cast<double>(state.iterations());
}

// A whole state of the current format with page text and sample path, read back: the texts,
// the 55 values through their constraints, and OnParamChange for every parameter.
void BM_UnserializeState(benchmark::State& state)
{
  TestInstrument t;
  t.plug.mUIStateText.Set("{\"visuals\":{\"theme\":\"dusk\",\"layout\":[1,2,3]}}");
  t.plug.mSamplePath.Set("/home/user/Music/grains/loop.wav");
  iplug::IByteChunk chunk;
  t.plug.SerializeState(chunk);
  for (auto _ : state)
    benchmark::DoNotOptimize(t.plug.UnserializeState(chunk, 0));
}

BENCHMARK(BM_UnserializeState)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  for (DspTarget target : {DspTarget::kAvx512, DspTarget::kAvx2, DspTarget::kSse2})
  {
    if (!DspTargetRuns(target))
      continue;
    const std::string suffix = std::string("/") + DspTargetName(target);
    for (bool worstCase : {false, true})
      benchmark::RegisterBenchmark(
        ((worstCase ? "BM_ProcessBlock/worst_case" : "BM_ProcessBlock/defaults") + suffix).c_str(), BM_ProcessBlock,
        target, worstCase)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
