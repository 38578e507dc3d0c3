// The web view behind iplug::IWebView: one interface, two backends (WebKitGTK in the programs,
// a scripted one in tests). The backend only shows pages and carries events; every decision
// (which messages count, where the view may go, where a download lands) is taken by its
// client, the kit's IWebView, so the same rules hold in tests and in the programs.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace iplug
{

// A message the page posted to a script message handler. pageURI is the address of the
// view's top document when the message arrived; fromTopFrame is false when the backend
// cannot show that the top document itself posted it (a frame inside it, for example).
struct WebViewScriptMessage
{
  std::string body;
  std::string pageURI;
  bool fromTopFrame = false;
};

// A navigation the page is about to make (of its document, a frame in it, or a new window).
// WebKit does not say which frame navigates, only whether the user asked for it.
struct WebViewNavigation
{
  std::string uri;
  bool userGesture = false; // a click or key press started it
  bool newWindow = false;   // the page asked for another window
};

class WebViewBackendClient
{
public:
  virtual ~WebViewBackendClient() = default;
  virtual void OnBackendLoadStarted() = 0;
  // A navigation of the top document has finished and its document is shown.
  virtual void OnBackendLoadFinished() = 0;
  // A navigation ended without a new document: it failed, was stopped, or became a download.
  virtual void OnBackendLoadFailed() = 0;
  virtual void OnBackendScriptMessage(const WebViewScriptMessage& message) = 0;
  // True lets the navigation go on; false stops it.
  virtual bool OnBackendDecideNavigation(const WebViewNavigation& navigation) = 0;
  // Asked for every navigation response: true downloads it, false shows it.
  virtual bool OnBackendDecideDownload(const std::string& mimeType) = 0;
  // The file-system path a download goes to; empty cancels the download.
  virtual std::string OnBackendDownloadDestination(const std::string& suggestedName) = 0;
  virtual void OnBackendDownloadFinished(const std::string& path) = 0;
  // destinationURI is the destination as a file address.
  virtual void OnBackendDownloadFailed(const std::string& destinationURI) = 0;
  // The view's window can no longer be seen (minimised, hidden, fully covered), or can again;
  // a new view counts as seen. Its page draws nothing meanwhile.
  virtual void OnBackendVisibilityChanged(bool /*visible*/) {}
};

class WebViewBackend
{
public:
  virtual ~WebViewBackend() = default;

  // Loads a local file; the page may read the files of readAccessFolder and below.
  virtual void LoadFile(const std::string& path, const std::string& readAccessFolder) = 0;
  // Loads a text as the view's document, without a base address.
  virtual void LoadHTML(const std::string& html) = 0;
  // Runs a script in the top document; its result is not looked at.
  virtual void EvaluateScript(const std::string& script) = 0;
  // Defines functionName(m) in every top document from its start: it posts m, as JSON text,
  // to the script message handler handlerName, in a way the backend can tell apart from
  // posts by frames inside the document.
  virtual void InstallMessageBridge(const std::string& functionName, const std::string& handlerName) = 0;
  virtual void SetDeveloperExtras(bool enabled) = 0;
  virtual void SetBounds(int x, int y, int width, int height) = 0;
  // The toolkit's widget of the view (the backend itself in tests).
  virtual void* NativeView() = 0;
};

// Makes the backend for a view inside pParent (a toolkit container, or null in tests).
using WebViewBackendFactory =
  std::function<std::unique_ptr<WebViewBackend>(void* pParent, WebViewBackendClient& client)>;

// Chosen once at start-up; without one, no view is ever made (and the kit drops scripts).
void SetWebViewBackendFactory(WebViewBackendFactory factory);
const WebViewBackendFactory& GetWebViewBackendFactory();

} // namespace iplug
