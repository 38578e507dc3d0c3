// The web-view backend of the programs: a WebKitGTK 4.1 view packed into a GTK container.
// The message bridge is a top-frame user script holding a random token that it prefixes to
// every post; a post without it (a frame inside the page calling the handler directly) is
// reported as not from the top frame. Needs a GTK main loop on the calling thread.
#pragma once

#include "kit/webview/WebViewBackend.h"

namespace iplug
{

// The factory to install at start-up; pParent is the GtkContainer the view goes into.
WebViewBackendFactory MakeWebKitGtkWebViewBackendFactory();

} // namespace iplug
