// bench_sample_load FILE: what a restored state naming FILE costs the thread that restores it
// and runs the idle pump (in a host, the host's own UI thread), as the user gets it. The
// plug-in's instrument, with a page open on the scripted view, is given a state that names the
// file; the pump then ticks every 20 ms until the page has been told whether the sample loaded.
// Prints the longest call on that thread (the restore or one tick), the time until the answer,
// the answer, and the peak resident size of the process.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "instrument/Ondavel.h"
#include "kit/iplug/HeadlessHost.h"
#include "kit/webview/ScriptedWebViewBackend.h"

namespace
{
using Clock = std::chrono::steady_clock;
constexpr auto kTick = std::chrono::milliseconds(20);
constexpr auto kGiveUp = std::chrono::minutes(5);
// The page's sample answers as the view sees them: the byte 1 (loaded) or 0 (failed).
constexpr const char* kLoadedScript = "SAMFD(1, 5, 'AQ==')";
constexpr const char* kFailedScript = "SAMFD(1, 5, 'AA==')";

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
} // namespace

int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: bench_sample_load FILE\n");
    return 2;
  }
  iplug::ScriptedWebViewBackend* view = nullptr;
  iplug::SetWebViewBackendFactory(iplug::MakeScriptedWebViewBackendFactory(&view));
  iplug::HeadlessHost host;
  host.Reset(48000.0);
  auto& plug = static_cast<Ondavel&>(host.Plug());
  if (!plug.OpenWindow(nullptr) || view->loadedFiles.empty())
  {
    std::fprintf(stderr, "bench_sample_load: web/index.html must lie beside the program\n");
    return 1;
  }
  view->FinishLoad();

  iplug::IByteChunk state;
  {
    iplug::HeadlessHost saved;
    auto& savedPlug = static_cast<Ondavel&>(saved.Plug());
    savedPlug.mSamplePath.Set(argv[1]);
    savedPlug.SerializeState(state);
  }

  const Clock::time_point start = Clock::now();
  plug.UnserializeState(state, 0);
  Clock::duration longest = Clock::now() - start;
  const char* answer = nullptr;
  while (!answer && Clock::now() - start < kGiveUp)
  {
    std::this_thread::sleep_for(kTick);
    view->scripts.clear();
    const Clock::time_point tick = Clock::now();
    plug.OnIdle();
    longest = std::max(longest, Clock::now() - tick);
    for (const std::string& script : view->scripts)
      if (script == kLoadedScript || script == kFailedScript)
        answer = script == kLoadedScript ? "loaded" : "failed";
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("longest_ui_call_ms=%.1f answer_after_ms=%.0f answer=%s peak_rss_mb=%.0f\n", Milliseconds(longest),
              Milliseconds(Clock::now() - start), answer ? answer : "none", usage.ru_maxrss / 1024.0);
  plug.CloseWindow();
  return answer ? 0 : 1;
}
