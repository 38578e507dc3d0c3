// The editor helper's side of the channel on arbitrary bytes from the instrument: its commands
// run on a scripted view, and panel requests on a scripted panel backend whose panels wait
// until the person answers them after the bytes were read. Whatever arrives, a panel request is
// shown as written or answered as cancelled, one panel is open at a time, every panel is
// answered once, and nothing crashes or leaks.
#include "kit/cocoa/RemotePanels.h"
#include "kit/cocoa/ScriptedPanels.h"
#include "kit/webview/RemoteWebViewServer.h"
#include "kit/webview/ScriptedWebViewBackend.h"

#include <cstdint>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
    return 0;
  iplug::ScriptedWebViewBackend* view = nullptr;
  cocoa::ScriptedPanelBackend panels;
  panels.holdRequests = true;
  {
    iplug::RemoteWebViewServer server(ends[1], iplug::MakeScriptedWebViewBackendFactory(&view), nullptr);
    cocoa::RemotePanelServer panelServer(server, panels);
    server.SetRequestHandler(
      [&panelServer](uint8_t type, const std::string& payload) { panelServer.Serve(type, payload); });

    // The instrument's end stays open while the helper answers, and nobody reads it: the
    // answers of a small input fit the socket.
    const ssize_t written = send(ends[0], data, size, MSG_NOSIGNAL);
    if (written == static_cast<ssize_t>(size))
    {
      server.Pump();
      if (panels.held.size() > 1)
        std::abort();
      for (const cocoa::PanelRequest& request : panels.requests)
        for (const cocoa::UTType& type : request.allowedContentTypes)
          if (type.extensions.size() > 64)
            std::abort();
      panels.answers.push_back({"/chosen/file.wav"});
      while (panels.AnswerHeld())
        server.Pump();
    }
    close(ends[0]);
    while (server.Pump())
    {
    }
  }
  return 0;
}
