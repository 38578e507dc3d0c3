// The instrument and a small page of its protocol in a real WebKitGTK view inside a GTK
// window. The page must hear the parameter description, every value and the version label;
// the WAV file it posts must be loaded and answered with 1; while blocks are rendered, idle
// ticks must bring it grain reports, scope frames and spectrum frames. Then a page that is not
// the instrument's takes the view: what it posts (a page state, a panel request, the product
// page) must have no effect. Exits 0 on success.
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "instrument/Ondavel.h"
#include "instrument/OndavelProtocol.h"
#include "kit/cocoa/CocoaWorkspace.h"
#include "kit/iplug/HeadlessHost.h"
#include "kit/webview/WebKitGtkWebViewBackend.h"
#include "tests/instrument/RecordingWorkspace.h"
#include "tests/support/EndToEndTimeouts.h"

namespace
{
constexpr guint kTimeoutSeconds = ondavel_e2e::kPageTimeout.count();
constexpr guint kTickMs = 20;
constexpr guint kQuietMs = 1500; // time given to messages that must not arrive
constexpr double kRate = 48000.0;
constexpr int kBlockFrames = 64;
constexpr int kFramesPerTick = 960; // 20 ms at 48 kHz
constexpr int kPageSampleFrames = 24000;
constexpr const char* kOutsidePage = "<html><head><title>outside</title></head><body><script>"
                                     "IPlugSendMsg({msg: 'SAMFUI', msgTag: 5, ctrlTag: 0, data: btoa('outside')});"
                                     "IPlugSendMsg({msg: 'SAMFUI', msgTag: 3, ctrlTag: 0});"
                                     "IPlugSendMsg({msg: 'SAMFUI', msgTag: 14, ctrlTag: 0});"
                                     "document.title = 'outside ran';</script></body></html>";

struct Run
{
  iplug::HeadlessHost* host = nullptr;
  Ondavel* plug = nullptr;
  RecordingWorkspace* workspace = nullptr;
  WebKitWebView* view = nullptr;
  int phase = 0;
  int result = 1;
  std::string failure = "timed out";
};

void Finish(Run& r, int result, const std::string& failure)
{
  r.result = result;
  r.failure = failure;
  gtk_main_quit();
}

// What the page has counted, from its title.
nlohmann::json Seen(const Run& r)
{
  const char* title = webkit_web_view_get_title(r.view);
  nlohmann::json seen = nlohmann::json::parse(title ? title : "", nullptr, false);
  return seen.is_object() ? seen : nlohmann::json::object();
}

// Audio for one tick, then the tick itself, as the application's timer would run it.
void RenderAndTick(Run& r)
{
  for (int done = 0; done < kFramesPerTick; done += kBlockFrames)
    r.host->Render(kBlockFrames);
  static_cast<iplug::ManualTimer*>(r.plug->GetTimer())->Fire();
}

gboolean Step(gpointer data)
{
  Run& r = *static_cast<Run*>(data);
  if (r.phase <= 1)
    RenderAndTick(r);
  const nlohmann::json seen = Seen(r);
  switch (r.phase)
  {
    case 0: // description, values, version, and the answer to the page's sample
      if (seen.value("loaded", -1) == -1)
        return G_SOURCE_CONTINUE;
      if (seen.value("params", 0) != kNumParams || seen.value("values", 0) < kNumParams)
        return Finish(r, 1, "the page missed the description or the values: " + seen.dump()), G_SOURCE_REMOVE;
      if (seen.value("version", "") != "1.0.10")
        return Finish(r, 1, "the page missed the version label"), G_SOURCE_REMOVE;
      if (seen.value("loaded", -1) != 1 ||
          r.plug->mSample.mNumFrames[r.plug->mSample.mActiveIndex] != kPageSampleFrames)
        return Finish(r, 1, "the page's sample was not loaded"), G_SOURCE_REMOVE;
      r.phase = 1;
      return G_SOURCE_CONTINUE;
    case 1: // the display feeds while audio runs
      if (seen.value("grains", 0) < 1 || seen.value("scopes", 0) < 2 || seen.value("spectra", 0) < 1)
        return G_SOURCE_CONTINUE;
      if (seen.value("scopeBytes", 0) != kScopeBytes)
        return Finish(r, 1, "a scope frame had the wrong size"), G_SOURCE_REMOVE;
      r.plug->LoadHTML(kOutsidePage);
      r.phase = 2;
      return G_SOURCE_CONTINUE;
    case 2: // no ticks from here on: a panel request would stay pending
      if (g_strcmp0(webkit_web_view_get_title(r.view), "outside ran") != 0)
        return G_SOURCE_CONTINUE;
      r.phase = 3;
      g_timeout_add(kQuietMs, Step, data);
      return G_SOURCE_REMOVE;
    default:
      if (r.plug->mUIStateText.GetLength() != 0 || r.plug->mPendingDialog != kPendingDialogNone ||
          !r.workspace->opened.empty())
        return Finish(r, 1, "a page outside web/ reached the instrument"), G_SOURCE_REMOVE;
      return Finish(r, 0, ""), G_SOURCE_REMOVE;
  }
}

gboolean TimedOut(gpointer data)
{
  Run& r = *static_cast<Run*>(data);
  Finish(r, 1, "timed out in step " + std::to_string(r.phase) + ", the page saw " + Seen(r).dump());
  return G_SOURCE_REMOVE;
}
} // namespace

int main(int argc, char** argv)
{
  // The autosave, the user defaults and the Desktop stay in a folder of this run.
  const std::filesystem::path folder =
    std::filesystem::temp_directory_path() / ("ondavel-page-e2e-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder / "config");
  setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  setenv("HOME", folder.c_str(), 1);

  gtk_init(&argc, &argv);
  iplug::SetWebViewBackendFactory(iplug::MakeWebKitGtkWebViewBackendFactory());
  auto workspace = std::make_unique<RecordingWorkspace>();
  Run r;
  r.workspace = workspace.get();
  cocoa::Workspace::SetShared(std::move(workspace));
  int result = 1;
  {
    iplug::HeadlessHost host;
    host.Reset(kRate, kBlockFrames);
    r.host = &host;
    r.plug = &static_cast<Ondavel&>(host.Plug());
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 664, 374);
    r.view = WEBKIT_WEB_VIEW(r.plug->OpenWindow(window));
    if (r.view)
    {
      gtk_widget_show_all(window);
      g_timeout_add(kTickMs, Step, &r);
      g_timeout_add_seconds(kTimeoutSeconds, TimedOut, &r);
      gtk_main();
      result = r.result;
    }
    else
    {
      r.failure = "no web view";
    }
    r.plug->CloseWindow();
    gtk_widget_destroy(window);
  }
  cocoa::Workspace::SetShared(nullptr);
  std::filesystem::remove_all(folder);
  if (result != 0)
    std::fprintf(stderr, "page end-to-end test failed: %s\n", r.failure.c_str());
  return result;
}
