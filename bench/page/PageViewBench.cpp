// Shows a page in the kit's WebKitGTK view, in a window of a given size, feeds it the
// instrument's calls at their real rate (each call one script, as the kit sends them) and
// measures what the user gets: the frames the page drew a second (every animation frame for a
// page that does not say which it drew) and the 95th percentile of their intervals, frames the
// window actually painted and the share of the window each of them
// repainted on average (where nothing composites the page, the cost of a frame follows that
// area; unlike times, it does not depend on how busy the machine is), the mean of the page's
// own drawing work per frame over its most recent frames (a mean, as WebKit's clock for
// pages ticks in whole milliseconds), and the CPU time and page faults per frame of the web
// process and of this program (which stands for the host program), read from /proc: where
// nothing composites the page, each repaint goes through fresh shared memory in both, and its
// faults are much of what a frame costs.
//
//   bench_page_view PAGE ROOT MESSAGES.json WIDTHxHEIGHT [SCREENSHOT.png]
//
// ROOT is the folder the page may read. Prints one line of name=value figures.
#include "kit/webview/WebKitGtkWebViewBackend.h"
#include "tests/support/ProcessCpu.h"

#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <numeric>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

constexpr double kWarmupSeconds = 2.0; // load, first layout, trails filled
constexpr double kMeasureSeconds = 6.0;

// The times of the frames the page drew since the measurement began, and the page's own
// drawing work per frame, canvas raster included (WebKit rasterises a 2D canvas as the script
// draws), as the page reports them; for a page that does not, every animation frame, and no work.
constexpr const char* kFramesQuery =
  "(() => { const page = window.OndavelPage || {};"
  " const stamps = page.recentFrameStamps ? page.recentFrameStamps().filter((t) => t >= window.benchBegin)"
  " : window.benchStamps;"
  " return JSON.stringify({ stamps, work: page.recentFrameTimes ? page.recentFrameTimes() : [] }); })()";

// Records the time of every animation frame; the bench reads and resets the list.
constexpr const char* kFrameRecorder = "window.benchStamps = [];"
                                       "(function step(t) { window.benchStamps.push(t); requestAnimationFrame(step); })"
                                       "(performance.now());";

double Mean(const std::vector<double>& values)
{
  return values.empty() ? 0 : std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

double Percentile(std::vector<double> values, double p)
{
  if (values.empty())
    return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())))];
}

class Bench final : public iplug::WebViewBackendClient
{
public:
  Bench(const nlohmann::json& messages, std::string screenshot)
    : mSetup(messages.at("setup").get<std::string>())
    , mTicks(messages.at("ticks").get<std::vector<std::vector<std::string>>>())
    , mTickMs(messages.at("tickMs").get<unsigned>())
    , mScreenshot(std::move(screenshot))
  {
  }

  void Attach(iplug::WebViewBackend& backend)
  {
    mBackend = &backend;
    mView = WEBKIT_WEB_VIEW(backend.NativeView());
    g_signal_connect_after(mView, "draw", G_CALLBACK(+[](GtkWidget* widget, cairo_t* cr, gpointer self) -> gboolean {
                             static_cast<Bench*>(self)->OnPaint(widget, cr);
                             return FALSE;
                           }),
                           this);
  }

  void OnBackendLoadStarted() override {}
  void OnBackendLoadFailed() override
  {
    std::fprintf(stderr, "the page did not load\n");
    mFailed = true;
    gtk_main_quit();
  }
  void OnBackendLoadFinished() override
  {
    mBackend->EvaluateScript(mSetup);
    mBackend->EvaluateScript(kFrameRecorder);
    g_timeout_add(mTickMs, &Bench::Tick, this);
    g_timeout_add(static_cast<unsigned>(kWarmupSeconds * 1000), &Bench::BeginMeasuring, this);
  }
  void OnBackendScriptMessage(const iplug::WebViewScriptMessage&) override {}
  bool OnBackendDecideNavigation(const iplug::WebViewNavigation&) override { return true; }
  bool OnBackendDecideDownload(const std::string&) override { return false; }
  std::string OnBackendDownloadDestination(const std::string&) override { return {}; }
  void OnBackendDownloadFinished(const std::string&) override {}
  void OnBackendDownloadFailed(const std::string&) override {}

  bool Failed() const { return mFailed; }

private:
  // Counts a paint of the view and the share of the view it covered.
  void OnPaint(GtkWidget* widget, cairo_t* cr)
  {
    mPaints++;
    const double viewArea =
      static_cast<double>(gtk_widget_get_allocated_width(widget)) * gtk_widget_get_allocated_height(widget);
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    if (clip->status == CAIRO_STATUS_SUCCESS && viewArea > 0)
    {
      double area = 0;
      for (int i = 0; i < clip->num_rectangles; ++i)
        area += clip->rectangles[i].width * clip->rectangles[i].height;
      mPaintedShare += std::min(1.0, area / viewArea);
    }
    cairo_rectangle_list_destroy(clip);
  }

  static gboolean Tick(gpointer data)
  {
    auto* self = static_cast<Bench*>(data);
    for (const std::string& call : self->mTicks[self->mTick % self->mTicks.size()])
      self->mBackend->EvaluateScript(call);
    self->mTick++;
    return self->mDone ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
  }

  static gboolean BeginMeasuring(gpointer data)
  {
    auto* self = static_cast<Bench*>(data);
    self->mBackend->EvaluateScript("window.benchStamps.length = 0; window.benchBegin = performance.now();");
    self->mWebStart = ondavel_bench::Descendants(getpid(), ondavel_bench::kWebProcessName);
    self->mHostStart = ondavel_bench::Process(getpid());
    self->mPaints = 0;
    self->mPaintedShare = 0;
    self->mBegin = g_get_monotonic_time();
    g_timeout_add(static_cast<unsigned>(kMeasureSeconds * 1000), &Bench::EndMeasuring, self);
    return G_SOURCE_REMOVE;
  }

  static gboolean EndMeasuring(gpointer data)
  {
    auto* self = static_cast<Bench*>(data);
    self->mWallMs = static_cast<double>(g_get_monotonic_time() - self->mBegin) / 1000.0;
    const ondavel_bench::ProcessStat web = ondavel_bench::Descendants(getpid(), ondavel_bench::kWebProcessName);
    const ondavel_bench::ProcessStat host = ondavel_bench::Process(getpid());
    self->mWebCpuMs = web.cpuMs - self->mWebStart.cpuMs;
    self->mWebFaults = web.minorFaults - self->mWebStart.minorFaults;
    self->mHostCpuMs = host.cpuMs - self->mHostStart.cpuMs;
    self->mHostFaults = host.minorFaults - self->mHostStart.minorFaults;
    self->mPaintCount = self->mPaints;
    self->mMeanPaintedShare = self->mPaints > 0 ? self->mPaintedShare / self->mPaints : 0;
    webkit_web_view_evaluate_javascript(self->mView, kFramesQuery, -1, nullptr, nullptr, nullptr, &Bench::OnStamps,
                                        self);
    return G_SOURCE_REMOVE;
  }

  static void OnStamps(GObject* view, GAsyncResult* result, gpointer data)
  {
    auto* self = static_cast<Bench*>(data);
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
    gchar* text = value ? jsc_value_to_string(value) : nullptr;
    const nlohmann::json frames = nlohmann::json::parse(text ? text : "{}");
    g_free(text);
    if (value)
      g_object_unref(value);
    self->Report(frames.value("stamps", std::vector<double>()), frames.value("work", std::vector<double>()));
    if (self->mScreenshot.empty())
    {
      self->Finish();
      return;
    }
    webkit_web_view_get_snapshot(self->mView, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
                                 &Bench::OnSnapshot, self);
  }

  static void OnSnapshot(GObject* view, GAsyncResult* result, gpointer data)
  {
    auto* self = static_cast<Bench*>(data);
    GError* error = nullptr;
    cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (surface)
    {
      cairo_surface_write_to_png(surface, self->mScreenshot.c_str());
      cairo_surface_destroy(surface);
    }
    else
    {
      std::fprintf(stderr, "no screenshot: %s\n", error ? error->message : "unknown error");
      g_clear_error(&error);
    }
    self->Finish();
  }

  void Report(const std::vector<double>& stamps, const std::vector<double>& work)
  {
    std::vector<double> intervals;
    for (size_t i = 1; i < stamps.size(); ++i)
      intervals.push_back(stamps[i] - stamps[i - 1]);
    const double frames = static_cast<double>(intervals.size());
    const double span = stamps.size() > 1 ? stamps.back() - stamps.front() : 0;
    const double perFrame = frames > 0 ? 1 / frames : 0;
    std::printf("fps=%.1f p95_ms=%.1f painted_fps=%.1f painted_share=%.0f%% draw_ms=%.2f web_ms_per_frame=%.2f "
                "web_core=%.0f%% web_faults_per_frame=%.0f host_ms_per_frame=%.2f host_core=%.0f%% "
                "host_faults_per_frame=%.0f\n",
                span > 0 ? frames * 1000 / span : 0, Percentile(intervals, 0.95), mPaintCount * 1000 / mWallMs,
                100 * mMeanPaintedShare, Mean(work), mWebCpuMs * perFrame, 100 * mWebCpuMs / mWallMs,
                mWebFaults * perFrame, mHostCpuMs * perFrame, 100 * mHostCpuMs / mWallMs, mHostFaults * perFrame);
    std::fflush(stdout);
  }

  void Finish()
  {
    mDone = true;
    gtk_main_quit();
  }

  std::string mSetup;
  std::vector<std::vector<std::string>> mTicks;
  unsigned mTickMs;
  std::string mScreenshot;
  iplug::WebViewBackend* mBackend = nullptr;
  WebKitWebView* mView = nullptr;
  size_t mTick = 0;
  bool mDone = false;
  bool mFailed = false;
  int mPaints = 0;
  double mPaintCount = 0;
  double mPaintedShare = 0;
  double mMeanPaintedShare = 0;
  gint64 mBegin = 0;
  double mWallMs = 1;
  ondavel_bench::ProcessStat mWebStart;
  ondavel_bench::ProcessStat mHostStart;
  double mWebCpuMs = 0;
  double mWebFaults = 0;
  double mHostCpuMs = 0;
  double mHostFaults = 0;
};

} // namespace

int main(int argc, char** argv)
{
  int width = 0;
  int height = 0;
  if (argc < 5 || std::sscanf(argv[4], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0)
  {
    std::fprintf(stderr, "usage: %s PAGE ROOT MESSAGES.json WIDTHxHEIGHT [SCREENSHOT.png]\n", argv[0]);
    return 2;
  }
  std::ifstream messagesFile(argv[3]);
  if (!messagesFile)
  {
    std::fprintf(stderr, "cannot read %s\n", argv[3]);
    return 2;
  }
  gtk_init(&argc, &argv);
  char* page = realpath(argv[1], nullptr);
  char* root = realpath(argv[2], nullptr);
  if (!page || !root)
  {
    std::fprintf(stderr, "no such page or folder\n");
    return 2;
  }

  Bench bench(nlohmann::json::parse(messagesFile), argc > 5 ? argv[5] : "");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  std::unique_ptr<iplug::WebViewBackend> backend = iplug::MakeWebKitGtkWebViewBackendFactory()(window, bench);
  bench.Attach(*backend);
  backend->SetBounds(0, 0, width, height);
  gtk_widget_show_all(window);
  backend->LoadFile(page, root);
  std::free(page);
  std::free(root);
  gtk_main();
  backend.reset();
  gtk_widget_destroy(window);
  return bench.Failed() ? 1 : 0;
}
