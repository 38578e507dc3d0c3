// What the LV2 wrapper adds to the instrument's audio block: each iteration renders a run of
// blocks through the plug-in's run (control ports read, MIDI sequence walked, the block rendered
// into the scratch and copied into the host's float buffers) and the same run on a second
// instrument whose ProcessBlock is called directly, at 48 kHz with both voices sounding.
// Counter x_direct: run's processor time as a multiple of ProcessBlock's (goal: below 1.02).
#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <time.h>

#include <array>
#include <vector>

#include <benchmark/benchmark.h>

#include "auv3/lv2/OndavelLv2.h"
#include "instrument/Ondavel.h"
#include "kit/iplug/HeadlessHost.h"
#include "tests/support/InstrumentTestSupport.h"
#include "tests/support/UridMap.h"

namespace
{
using namespace ondavel_test;

constexpr double kRate = 48000.0;
constexpr int kFramesPerIteration = 4800; // 100 ms of audio
constexpr int kWarmUpFrames = 96000;      // two seconds: the grain slots reach a steady load

// This thread's processor time: other work on a busy machine does not count.
double ThreadSeconds()
{
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

void SoundBothVoices(Ondavel& plug)
{
  PublishSine(plug);
  SetParam(plug, kVolume, 100);
  SetParam(plug, kCh2Volume, 100);
  SetParam(plug, kCh2Density, 60);
}

// The plug-in as a host holds it: ports connected to its own buffers, controls at the defaults.
struct HostedPlugin
{
  HostedPlugin()
  {
    features = {&mapFeature, nullptr};
    handle = descriptor->instantiate(descriptor, kRate, "", features.data());
    plug = &static_cast<Ondavel&>(static_cast<lv2::Plugin*>(handle)->Plug());
    const lv2::PortLayout layout = lv2::PortLayout::Of(*plug);
    for (int ch = 0; ch < 2; ++ch)
      descriptor->connect_port(handle, static_cast<uint32_t>(ch), outputs[static_cast<size_t>(ch)].data());
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(midi.data());
    sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
    sequence->atom.type = urids.Map(LV2_ATOM__Sequence);
    descriptor->connect_port(handle, static_cast<uint32_t>(layout.midiIn), midi.data());
    for (int i = 0; i < kNumParams; ++i)
    {
      controls[static_cast<size_t>(i)] = static_cast<float>(plug->GetParam(i)->Value());
      descriptor->connect_port(handle, static_cast<uint32_t>(layout.firstParam + i), &controls[static_cast<size_t>(i)]);
    }
    descriptor->activate(handle);
  }
  ~HostedPlugin() { descriptor->cleanup(handle); }

  test_support::UridMap urids;
  LV2_Feature mapFeature{LV2_URID__map, urids.MapFeature()};
  std::array<const LV2_Feature*, 2> features{};
  const LV2_Descriptor* descriptor = lv2_descriptor(0);
  LV2_Handle handle = nullptr;
  Ondavel* plug = nullptr;
  std::array<std::vector<float>, 2> outputs{std::vector<float>(8192), std::vector<float>(8192)};
  std::array<float, kNumParams> controls{};
  alignas(LV2_Atom_Sequence) std::array<uint8_t, 256> midi{};
};

void BM_RunAgainstProcessBlock(benchmark::State& state)
{
  const int blockFrames = static_cast<int>(state.range(0));
  HostedPlugin hosted;
  SoundBothVoices(*hosted.plug);
  TestInstrument direct;
  SoundBothVoices(direct.plug);
  std::vector<double> left(8192), right(8192);
  double* outputs[2] = {left.data(), right.data()};

  for (int done = 0; done < kWarmUpFrames; done += blockFrames)
  {
    hosted.descriptor->run(hosted.handle, static_cast<uint32_t>(blockFrames));
    direct.plug.ProcessBlock(nullptr, outputs, blockFrames);
  }
  double runTime = 0.0;
  double directTime = 0.0;
  auto timeRun = [&] {
    const double start = ThreadSeconds();
    for (int done = 0; done < kFramesPerIteration; done += blockFrames)
      hosted.descriptor->run(hosted.handle, static_cast<uint32_t>(blockFrames));
    runTime += ThreadSeconds() - start;
  };
  auto timeDirect = [&] {
    const double start = ThreadSeconds();
    for (int done = 0; done < kFramesPerIteration; done += blockFrames)
      direct.plug.ProcessBlock(nullptr, outputs, blockFrames);
    directTime += ThreadSeconds() - start;
  };
  bool runFirst = true;
  for (auto _ : state)
  {
    // Each goes first every other iteration, so neither always finds the caches warmed.
    if (runFirst)
    {
      timeRun();
      timeDirect();
    }
    else
    {
      timeDirect();
      timeRun();
    }
    runFirst = !runFirst;
    benchmark::DoNotOptimize(hosted.outputs[0].data());
    benchmark::DoNotOptimize(left.data());
  }
  state.counters["x_direct"] = runTime / directTime;
  state.counters["run_realtime"] = kFramesPerIteration * static_cast<double>(state.iterations()) / kRate / runTime;
}
BENCHMARK(BM_RunAgainstProcessBlock)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
