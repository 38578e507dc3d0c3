// The web-view backend of the programs: a WebKitGTK 4.1 view packed into a GTK container.
// A loaded file's folder is served under a scheme of the kit's own, which reads that folder
// and nothing else; the kit's client still sees the page's addresses as file: addresses.
// The message bridge is a top-frame user script holding a random token that it prefixes to
// every post; a post without it (a frame inside the page calling the handler directly) is
// reported as not from the top frame. On a machine without a GPU the view draws without
// compositing, which costs a fraction of software compositing's CPU, and tells its pages so
// (window.kitSoftwarePainting is true), since every frame they animate is then painted on the
// CPU. A view whose window
// cannot be seen (minimised, hidden from above, fully covered) draws nothing: its page is told
// it is hidden until the window can be seen again. Needs a GTK main loop on the calling thread.
#pragma once

#include "kit/webview/WebViewBackend.h"

namespace iplug
{

// The factory to install at start-up; pParent is the GtkContainer the view goes into.
WebViewBackendFactory MakeWebKitGtkWebViewBackendFactory();

} // namespace iplug
