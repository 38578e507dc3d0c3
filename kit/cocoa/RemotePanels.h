// Open and save panels in the plug-in build, where the editor helper shows the page: the
// instrument's side asks the helper of the newest remote web view to run the panel and waits
// for its answer (cancelled when no editor is open or its helper goes away); the helper's
// side runs the request with its own panel backend and answers.
#pragma once

#include "kit/cocoa/CocoaPanels.h"
#include "kit/webview/RemoteWebViewServer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace cocoa
{

std::unique_ptr<PanelBackend> MakeRemotePanelBackend();

// The helper's request handler: answers panel requests with backend; ignores other frames.
void ServePanelRequest(iplug::RemoteWebViewServer& server, PanelBackend& backend, uint8_t type,
                       const std::string& payload);

} // namespace cocoa
