#include "kit/webview/WebViewBackend.h"

namespace iplug
{
namespace
{

WebViewBackendFactory& Factory()
{
  static WebViewBackendFactory factory;
  return factory;
}

} // namespace

void SetWebViewBackendFactory(WebViewBackendFactory factory) { Factory() = std::move(factory); }

const WebViewBackendFactory& GetWebViewBackendFactory() { return Factory(); }

} // namespace iplug
