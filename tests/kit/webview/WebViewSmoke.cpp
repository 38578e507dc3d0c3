// End to end on a real WebKitGTK view: a GTK window opens the editor, which loads the test
// page from the web/ folder beside this program. The page must hear the parameter
// description and values, and its posts through IPlugSendMsg must be dispatched. The display
// calls reach the page's functions with their exact values, in order with other scripts, and
// as calls rather than programs compiled from each text (which the web process would keep
// until a full garbage collection). Posts past
// that function, from a frame, from a page it tried to navigate to outside web/, or from a
// status text put in its place must have no effect. A download the page starts lands in the
// download folder under a free name. Exits 0 on success.
#include "kit/iplug/WebViewEditorDelegate.h"
#include "kit/webview/WebKitGtkWebViewBackend.h"
#include "kit/webview/WebViewRules.h"
#include "kit/wdl/base64.h"
#include "tests/support/EndToEndTimeouts.h"

#include <webkit2/webkit2.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

constexpr guint kTimeoutSeconds = ondavel_e2e::kPageTimeout.count();
constexpr guint kQuietMs = 1500; // time given to messages that must not arrive
constexpr const char* kStatusTitle = "status ran";

class SmokeEditor final : public iplug::WebViewEditorDelegate
{
public:
  SmokeEditor()
    : WebViewEditorDelegate(2)
  {
    GetParam(0)->InitDouble("Gain", 50., 0., 100., 0.1);
    GetParam(1)->InitBool("Mute", false);
    SetEditorSize(640, 360);
    SetMaxJSStringLength(262144);
    mEditorInitFunc = [this] { LoadFile("index.html"); };
  }

  void OnWebContentLoaded() override
  {
    ++loads;
    WebViewEditorDelegate::OnWebContentLoaded();
  }
  void SendArbitraryMsgFromUI(int msgTag, int ctrlTag, int dataSize, const void* pData) override
  {
    messages[msgTag] = {ctrlTag, std::string(static_cast<const char*>(pData), pData ? dataSize : 0)};
  }
  void OnParamChange(int paramIdx) override { changed = paramIdx; }
  bool OnCanDownloadMIMEType(const char* mimeType) override { return std::string(mimeType) != "text/html"; }
  void OnGetLocalDownloadPathForFile(const char* fileName, WDL_String& localPath) override
  {
    localPath.Set((downloadFolder + "/" + fileName).c_str());
  }
  void OnDownloadedFile(const char* path) override { downloaded = path; }
  void OnFailedToDownloadFile(const char* path) override { failedDownload = path; }

  int loads = 0;
  int changed = -1;
  std::map<int, std::pair<int, std::string>> messages;
  std::string downloadFolder;
  std::string downloaded;
  std::string failedDownload;
};

struct Smoke
{
  SmokeEditor editor;
  WebKitWebView* view = nullptr;
  std::string outsidePage;
  int phase = 0;
  int result = 1;
  std::string failure = "timed out";
};

// A display payload the size of a scope snapshot, with every byte value in it.
std::vector<unsigned char> DisplayPayload()
{
  std::vector<unsigned char> bytes(12800);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<unsigned char>(i * 7);
  return bytes;
}

std::string Base64(const std::vector<unsigned char>& bytes)
{
  std::string text(static_cast<std::size_t>(wdl_base64encodedsize(static_cast<int>(bytes.size()))) + 1, '\0');
  text.resize(static_cast<std::size_t>(wdl_base64encode(bytes.data(), text.data(), static_cast<int>(bytes.size()))));
  return text;
}

// The page's display calls, with a plain script between them, then the page's report.
void SendDisplayCalls(SmokeEditor& e)
{
  const std::vector<unsigned char> payload = DisplayPayload();
  e.SendArbitraryMsgFromDelegate(9, static_cast<int>(payload.size()), payload.data());
  e.EvaluateJavaScript("calls.push({ name: 'plain' })");
  e.SendControlValueFromDelegate(3, 0.25);
  e.SendMidiMsgFromDelegate(iplug::IMidiMsg{0, 0x90, 60, 127});
  e.EvaluateJavaScript("ReportCalls()");
}

std::string ExpectedCalls()
{
  const std::string payload = Base64(DisplayPayload());
  return "[{\"name\":\"SAMFD\",\"compiled\":false,\"args\":[9," + std::to_string(payload.size() + 1) + ",\"" + payload +
         "\"]},{\"name\":\"plain\"},{\"name\":\"SCVFD\",\"compiled\":false,\"args\":[3,0.25]},"
         "{\"name\":\"SMMFD\",\"compiled\":false,\"args\":[144,60,127]}]";
}

bool Has(const Smoke& s, int tag) { return s.editor.messages.count(tag) != 0; }

void Finish(Smoke& s, int result, const std::string& failure)
{
  s.result = result;
  s.failure = failure;
  gtk_main_quit();
}

gboolean Step(gpointer data)
{
  Smoke& s = *static_cast<Smoke*>(data);
  SmokeEditor& e = s.editor;
  switch (s.phase)
  {
    case 0: // the page has loaded and answered
      if (!Has(s, 7) || !Has(s, 100) || !Has(s, 101) || e.changed != 0)
        return G_SOURCE_CONTINUE;
      if (e.messages[7].second != "hello")
        return Finish(s, 1, "the page's own message arrived wrong"), G_SOURCE_REMOVE;
      if (e.messages[100].second != e.GetParameterDescriptionJSON())
        return Finish(s, 1, "the page did not get the parameter description"), G_SOURCE_REMOVE;
      if (e.messages[101].first != e.NParams())
        return Finish(s, 1, "the page did not get every value"), G_SOURCE_REMOVE;
      if (e.GetParam(0)->Value() != 25.)
        return Finish(s, 1, "the page's parameter change was not applied"), G_SOURCE_REMOVE;
      SendDisplayCalls(e);
      s.phase = 1;
      return G_SOURCE_CONTINUE;
    case 1: // the page tells how the display calls reached it
      if (!Has(s, 71))
        return G_SOURCE_CONTINUE;
      if (e.messages[71].second != ExpectedCalls())
        return Finish(s, 1, "the display calls reached the page as " + e.messages[71].second.substr(0, 200) + "..."),
               G_SOURCE_REMOVE;
      e.EvaluateJavaScript("StartDownload()");
      s.phase = 2;
      return G_SOURCE_CONTINUE;
    case 2: // the download has landed beside the file it must not replace
    {
      if (!e.failedDownload.empty())
        return Finish(s, 1, "the download failed: " + e.failedDownload), G_SOURCE_REMOVE;
      if (e.downloaded.empty())
        return G_SOURCE_CONTINUE;
      const std::string expected = e.downloadFolder + "/notes (2).txt";
      std::stringstream bytes;
      bytes << std::ifstream(expected).rdbuf();
      if (e.downloaded != expected || bytes.str() != "downloaded bytes")
        return Finish(s, 1, "the download went to " + e.downloaded), G_SOURCE_REMOVE;
      std::stringstream kept;
      kept << std::ifstream(e.downloadFolder + "/notes.txt").rdbuf();
      if (kept.str() != "keep me")
        return Finish(s, 1, "the download replaced a file"), G_SOURCE_REMOVE;
      e.downloaded.clear();
      e.EvaluateJavaScript("NavigateToDownload()");
      s.phase = 3;
      return G_SOURCE_CONTINUE;
    }
    case 3: // a response that is not HTML is downloaded, and the page stays loaded
    {
      if (!e.failedDownload.empty())
        return Finish(s, 1, "the download failed: " + e.failedDownload), G_SOURCE_REMOVE;
      if (e.downloaded.empty())
        return G_SOURCE_CONTINUE;
      std::stringstream bytes;
      bytes << std::ifstream(e.downloaded).rdbuf();
      if (e.downloaded != e.downloadFolder + "/response.txt" || bytes.str() != "hi")
        return Finish(s, 1, "the response went to " + e.downloaded), G_SOURCE_REMOVE;
      // Reading a file outside web/ fails; going there leaves the view where it is.
      const std::string outside = "'" + iplug::FileURIFromPath(s.outsidePage) + "'";
      e.EvaluateJavaScript(("TryRead(" + outside + ")").c_str());
      e.EvaluateJavaScript(("location.href = " + outside).c_str());
      s.phase = 4;
      g_timeout_add(kQuietMs, Step, data);
      return G_SOURCE_REMOVE;
    }
    case 4: // the page stayed, then a status text takes its place
      if (!Has(s, 70))
        return Finish(s, 1, "a read outside web/ did not fail"), G_SOURCE_REMOVE;
      if (e.loads != 1)
        return Finish(s, 1, "the view left the page"), G_SOURCE_REMOVE;
      e.LoadHTML("<html><body><script>IPlugSendMsg({msg: 'SAMFUI', msgTag: 67, ctrlTag: 0});"
                 "document.title = 'status ran';</script></body></html>");
      s.phase = 5;
      return G_SOURCE_CONTINUE;
    case 5:
      if (e.loads < 2 || g_strcmp0(webkit_web_view_get_title(s.view), kStatusTitle) != 0)
        return G_SOURCE_CONTINUE;
      s.phase = 6;
      g_timeout_add(kQuietMs, Step, data);
      return G_SOURCE_REMOVE;
    default:
      for (const int tag : {65, 66, 67, 68, 69})
        if (Has(s, tag))
          return Finish(s, 1, "message " + std::to_string(tag) + " should have had no effect"), G_SOURCE_REMOVE;
      return Finish(s, 0, ""), G_SOURCE_REMOVE;
  }
}

gboolean TimedOut(gpointer data)
{
  Smoke& s = *static_cast<Smoke*>(data);
  Finish(s, 1, "timed out in step " + std::to_string(s.phase));
  return G_SOURCE_REMOVE;
}

} // namespace

int main(int argc, char** argv)
{
  gtk_init(&argc, &argv);
  iplug::SetWebViewBackendFactory(iplug::MakeWebKitGtkWebViewBackendFactory());
  Smoke s;
  const std::filesystem::path folder =
    std::filesystem::temp_directory_path() / ("ondavel-smoke-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "notes.txt") << "keep me";
  s.editor.downloadFolder = folder.string();
  s.outsidePage = (std::filesystem::canonical("/proc/self/exe").parent_path() / "outside" / "index.html").string();
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 640, 360);
  s.view = WEBKIT_WEB_VIEW(s.editor.OpenWindow(window));
  if (!s.view)
  {
    std::fprintf(stderr, "no web view\n");
    return 1;
  }
  gtk_widget_show_all(window);
  g_timeout_add(20, Step, &s);
  g_timeout_add_seconds(kTimeoutSeconds, TimedOut, &s);
  gtk_main();
  s.editor.CloseWindow();
  gtk_widget_destroy(window);
  std::filesystem::remove_all(folder);
  if (s.result != 0)
    std::fprintf(stderr, "web view smoke test failed: %s\n", s.failure.c_str());
  return s.result;
}
