// Cost of the host's device callback at 48 kHz with the instrument (both volumes up), for a
// device buffer of 512 frames and an odd one of 441, against rendering the same frames as
// direct 64-frame ProcessBlock calls: what the host adds is the difference. Counter: real-time
// factor at 48 kHz.
#include <benchmark/benchmark.h>

#include "instrument/Ondavel.h"
#include "kit/app/IPlugAPPHost.h"
#include "kit/app/ScriptedDevices.h"
#include "kit/swell/SwellScripted.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace
{
constexpr double kRate = 48000.;
constexpr int kChannels = 2;
constexpr double kVolumePercent = 60.;

// A host on a scripted machine whose one output device takes the buffer size asked for; the
// benchmark calls the callback itself.
class BenchHost
{
public:
  BenchHost()
  {
    char pattern[] = "/tmp/ondavel-bench-XXXXXX";
    if (mkdtemp(pattern))
      mFolder = pattern;
    setenv("XDG_CONFIG_HOME", mFolder.c_str(), 1);
    SwellScripted::Install();
    iplug::InstallScriptedDeviceLayer([](iplug::ScriptedDeviceLayer& m) {
      iplug::AudioDeviceInfo out;
      out.mName = "out";
      out.mOutputs = kChannels;
      out.mSampleRates = {static_cast<int>(kRate)};
      m.mDrivers = {{"Bench", {out}, -1, 0}};
    });
    mHost = iplug::IPlugAPPHost::Create();
    mHost->Init();
    mHost->TryToChangeAudio();
    for (int p : {kVolume, kCh2Volume})
    {
      mHost->GetPlug()->GetParam(p)->Set(kVolumePercent);
      mHost->GetPlug()->OnParamChange(p, iplug::kUI);
    }
  }

  ~BenchHost()
  {
    iplug::IPlugAPPHost::sInstance.reset();
    SwellSetBackend(nullptr);
    iplug::SetAppDeviceLayerFactory(nullptr);
    std::error_code error;
    std::filesystem::remove_all(mFolder, error);
  }

  iplug::IPlugAPPHost& Host() { return *mHost; }

private:
  std::string mFolder;
  iplug::IPlugAPPHost* mHost = nullptr;
};

void BM_DeviceCallback(benchmark::State& state)
{
  BenchHost bench;
  const int frames = static_cast<int>(state.range(0));
  std::vector<double> buffer(static_cast<size_t>(kChannels * frames));
  for (auto _ : state)
  {
    iplug::IPlugAPPHost::AudioCallback(buffer.data(), kChannels, nullptr, 0, frames, &bench.Host());
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetItemsProcessed(state.iterations() * frames);
  state.counters["rt_factor"] =
    benchmark::Counter(static_cast<double>(frames) / kRate, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DirectBlocks(benchmark::State& state)
{
  BenchHost bench;
  const int frames = static_cast<int>(state.range(0));
  constexpr int kBlock = iplug::IPlugAPPHost::kProcessingBlockSize;
  std::array<std::array<double, kBlock>, kChannels> out{};
  std::array<double*, kChannels> ptrs = {out[0].data(), out[1].data()};
  iplug::IPlugAPP* plug = bench.Host().GetPlug();
  for (auto _ : state)
  {
    for (int done = 0; done < frames; done += kBlock)
      plug->ProcessBlock(nullptr, ptrs.data(), kBlock);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * frames);
  state.counters["rt_factor"] =
    benchmark::Counter(static_cast<double>(frames) / kRate, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_DeviceCallback)->Arg(512)->Arg(441);
BENCHMARK(BM_DirectBlocks)->Arg(512);
} // namespace

BENCHMARK_MAIN();
