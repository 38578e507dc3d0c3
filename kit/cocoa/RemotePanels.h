// Open and save panels in the plug-in build, where the editor helper shows the page. The
// instrument's side never waits for a person, since it runs on the host's own thread: a
// requested panel is sent to the helper of the editor it is for, and its answer runs the
// panel's completion in a later pump of that editor. One panel at a time per editor: a request
// made while one is open is dropped (the open panel stays and is answered as usual), and a
// request whose editor closes or whose helper goes away is dropped quietly. A modal panel is
// never shown there: it is answered as cancelled. The helper's side runs each request with a
// panel backend of its own, without waiting for it either, and answers once the person has
// closed the panel.
#pragma once

#include "kit/cocoa/CocoaPanels.h"
#include "kit/webview/RemoteWebViewServer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace cocoa
{

std::unique_ptr<PanelBackend> MakeRemotePanelBackend();

// The helper's side. Lives as long as the helper's main loop runs.
class RemotePanelServer
{
public:
  RemotePanelServer(iplug::RemoteWebViewServer& server, PanelBackend& backend)
    : mServer(server)
    , mBackend(backend)
  {
  }

  // The server's request handler: shows a panel or asks the overwrite question, and answers
  // when the person has closed it; a request that does not read is answered as cancelled at
  // once. Another request while a panel is open is dropped. Other frames are ignored.
  void Serve(uint8_t type, const std::string& payload);

private:
  iplug::RemoteWebViewServer& mServer;
  PanelBackend& mBackend;
  bool mPanelOpen = false;
};

} // namespace cocoa
