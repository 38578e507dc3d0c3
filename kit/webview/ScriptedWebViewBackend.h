// The web-view backend of tests: it records what the kit asks of the view (scripts, loads,
// the message bridge, settings) and lets the test play the page: post messages, start and
// finish loads, navigate, answer responses and run downloads.
#pragma once

#include "kit/webview/WebViewBackend.h"

#include <string>
#include <vector>

namespace iplug
{

class ScriptedWebViewBackend final : public WebViewBackend
{
public:
  explicit ScriptedWebViewBackend(WebViewBackendClient& client)
    : mClient(client)
  {
  }

  // What the kit asked for.
  void LoadFile(const std::string& path, const std::string& readAccessFolder) override;
  void LoadHTML(const std::string& html) override;
  void EvaluateScript(const std::string& script) override { scripts.push_back(script); }
  void InstallMessageBridge(const std::string& functionName, const std::string& handlerName) override;
  void SetDeveloperExtras(bool enabled) override { developerExtras = enabled; }
  void SetBounds(int x, int y, int width, int height) override;
  void* NativeView() override { return this; }

  // The page's side. The page address defaults to the file last loaded.
  void PostMessage(const std::string& body, bool fromTopFrame = true);
  void PostMessageFrom(const std::string& body, const std::string& pageURI, bool fromTopFrame);
  void StartLoad() { mClient.OnBackendLoadStarted(); }
  void FinishLoad() { mClient.OnBackendLoadFinished(); }
  void FailLoad() { mClient.OnBackendLoadFailed(); }
  // The view's window hidden (minimised, covered) or seen again.
  void SetVisible(bool visible) { mClient.OnBackendVisibilityChanged(visible); }
  // A navigation of the page's document; when allowed, the document's address changes and
  // its load starts.
  bool Navigate(const std::string& uri, bool userGesture = true);
  bool OpenWindow(const std::string& uri, bool userGesture = true);
  bool Respond(const std::string& mimeType) { return mClient.OnBackendDecideDownload(mimeType); }
  // Starts a download and returns its destination (empty when cancelled).
  std::string StartDownload(const std::string& suggestedName);
  // Ends the download last started: finished writes an empty file at its destination.
  void FinishDownload();
  void FailDownload();

  std::vector<std::string> scripts;
  std::vector<std::string> loadedFiles; // path, then "|", then the read-access folder
  std::vector<std::string> loadedHTML;
  std::string bridgeFunction;
  std::string bridgeHandler;
  bool developerExtras = false;
  int width = 0;
  int height = 0;
  std::string pageURI;
  std::string downloadDestination;

private:
  WebViewBackendClient& mClient;
};

// A factory that makes scripted views and hands each to the test through *pLast.
WebViewBackendFactory MakeScriptedWebViewBackendFactory(ScriptedWebViewBackend** pLast);

} // namespace iplug
