// One tick of the idle pump with a loaded page on the scripted view: four spectrum packets
// queued, three grains to report and the scope snapshot (goal: well under 200 us). The
// packets are queued and the view's record cleared outside the timed part.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "instrument/Ondavel.h"
#include "instrument/OndavelProtocol.h"
#include "kit/iplug/HeadlessHost.h"
#include "kit/webview/ScriptedWebViewBackend.h"

namespace
{
constexpr int kPackets = 4;
constexpr int kPacketFrames = 1024;
constexpr int kGrains = 3;
constexpr double kRate = 48000.0;

void BM_IdleTick(benchmark::State& state)
{
  iplug::ScriptedWebViewBackend* view = nullptr;
  iplug::SetWebViewBackendFactory(iplug::MakeScriptedWebViewBackendFactory(&view));
  iplug::HeadlessHost host;
  host.Reset(kRate);
  auto& plug = static_cast<Ondavel&>(host.Plug());
  if (!plug.OpenWindow(nullptr) || view->loadedFiles.empty())
  {
    state.SkipWithError("web/index.html must lie beside the benchmark");
    return;
  }
  view->FinishLoad();
  for (int i = 0; i < kScopeRingSize; ++i)
  {
    plug.mScopeBufferL[i] = static_cast<float>(std::sin(0.01 * i));
    plug.mScopeBufferR[i] = static_cast<float>(std::cos(0.01 * i));
  }
  std::vector<double> feed(kPackets * kPacketFrames + 1);
  for (size_t i = 0; i < feed.size(); ++i)
    feed[i] = std::sin(0.003 * static_cast<double>(i));
  double* channels[] = {feed.data()};
  size_t scripts = 0;

  for (auto _ : state)
  {
    state.PauseTiming();
    view->scripts.clear();
    plug.mSpectrumSender.ProcessBlock(channels, static_cast<int>(feed.size()), kCtrlTagSpectrum);
    plug.mCh2.mGrainsSpawned = kGrains;
    plug.mScopeWritePos = (plug.mScopeWritePos + 960) & kScopeRingMask;
    state.ResumeTiming();
    plug.OnIdle();
    scripts += view->scripts.size();
  }
  state.counters["scripts_per_tick"] =
    benchmark::Counter(static_cast<double>(scripts), benchmark::Counter::kAvgIterations);
  plug.CloseWindow();
  iplug::SetWebViewBackendFactory(nullptr);
}
BENCHMARK(BM_IdleTick)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
