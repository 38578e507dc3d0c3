// The instrument's side of the editor's channel on arbitrary bytes from its helper: the first
// byte chooses the panel that waits for an answer (none, an open panel for one file or for
// several, a save panel), the rest is what the helper writes before it closes its end. Whatever
// arrives, the page hears only whole fields, a panel's answer holds only named paths (at most
// one where one was asked for), the helper is found gone once, and nothing crashes or leaks.
#include "kit/cocoa/CocoaPanels.h"
#include "kit/cocoa/RemotePanels.h"
#include "kit/webview/RemoteWebViewBackend.h"
#include "tests/support/NullPageClient.h"

#include <cstdint>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

class Page final : public test_support::NullPageClient
{
public:
  void OnBackendScriptMessage(const iplug::WebViewScriptMessage& message) override
  {
    checksum += message.body.size() + message.pageURI.size();
  }
  bool OnBackendDecideNavigation(const iplug::WebViewNavigation& navigation) override
  {
    return navigation.userGesture && !navigation.newWindow;
  }
  bool OnBackendDecideDownload(const std::string& mimeType) override { return mimeType.size() % 2 == 0; }
  std::string OnBackendDownloadDestination(const std::string& suggestedName) override { return suggestedName; }
  void OnBackendDownloadFinished(const std::string& path) override { checksum += path.size(); }
  void OnBackendDownloadFailed(const std::string& uri) override { checksum += uri.size(); }

  size_t checksum = 0;
};

void CheckChosen(const std::vector<cocoa::URL>& urls, bool multiple)
{
  if (!multiple && urls.size() > 1)
    std::abort();
  for (const cocoa::URL& url : urls)
    if (url.Path().empty())
      std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0)
    return 0;
  static const bool installed = [] {
    cocoa::SetPanelBackend(cocoa::MakeRemotePanelBackend());
    return true;
  }();
  (void)installed;
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
    return 0;
  Page page;
  iplug::RemoteHelperOptions options;
  options.pingInterval = std::chrono::hours(1);
  options.hangLimit = std::chrono::hours(1);
  std::unique_ptr<iplug::RemoteWebViewBackend> editor = iplug::RemoteWebViewBackend::Attach(ends[0], options, page);
  int goneReports = 0;
  editor->SetGoneHandler([&goneReports] { ++goneReports; });

  const int waiting = data[0] % 4;
  if (waiting == 1 || waiting == 2)
  {
    cocoa::OpenPanel panel;
    panel.SetAllowsMultipleSelection(waiting == 2);
    panel.BeginSheetModalForWindow(
      editor.get(), [multiple = waiting == 2](std::vector<cocoa::URL> urls) { CheckChosen(urls, multiple); });
  }
  else if (waiting == 3)
  {
    cocoa::SavePanel panel;
    panel.SetAllowedContentTypes({*cocoa::UTType::TypeWithFilenameExtension("ondavel")});
    panel.BeginSheetModalForWindow(editor.get(), [](std::optional<cocoa::URL> url) {
      if (url && url->Path().empty())
        std::abort();
    });
  }

  // Small enough for the socket to take at once; then the helper is gone.
  const ssize_t written = send(ends[1], data + 1, size - 1, MSG_NOSIGNAL);
  close(ends[1]);
  if (written != static_cast<ssize_t>(size - 1))
    return 0;
  for (int pump = 0; pump < 1000 && !editor->HelperGone(); ++pump)
    editor->Pump();
  if (!editor->HelperGone() || goneReports != 1)
    std::abort();
  return 0;
}
