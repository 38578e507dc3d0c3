#include "kit/webview/ScriptedWebViewBackend.h"

#include "kit/webview/WebViewRules.h"

#include <cstdio>

namespace iplug
{

void ScriptedWebViewBackend::LoadFile(const std::string& path, const std::string& readAccessFolder)
{
  loadedFiles.push_back(path + "|" + readAccessFolder);
  pageURI = FileURIFromPath(path);
}

void ScriptedWebViewBackend::LoadHTML(const std::string& html)
{
  loadedHTML.push_back(html);
  pageURI = "about:blank";
}

void ScriptedWebViewBackend::InstallMessageBridge(const std::string& functionName, const std::string& handlerName)
{
  bridgeFunction = functionName;
  bridgeHandler = handlerName;
}

void ScriptedWebViewBackend::SetBounds(int, int, int w, int h)
{
  width = w;
  height = h;
}

void ScriptedWebViewBackend::PostMessage(const std::string& body, bool fromTopFrame)
{
  PostMessageFrom(body, pageURI, fromTopFrame);
}

void ScriptedWebViewBackend::PostMessageFrom(const std::string& body, const std::string& uri, bool fromTopFrame)
{
  mClient.OnBackendScriptMessage(WebViewScriptMessage{body, uri, fromTopFrame});
}

bool ScriptedWebViewBackend::Navigate(const std::string& uri, bool userGesture)
{
  if (!mClient.OnBackendDecideNavigation(WebViewNavigation{uri, userGesture, false}))
    return false;
  pageURI = uri;
  mClient.OnBackendLoadStarted();
  return true;
}

bool ScriptedWebViewBackend::OpenWindow(const std::string& uri, bool userGesture)
{
  return mClient.OnBackendDecideNavigation(WebViewNavigation{uri, userGesture, true});
}

std::string ScriptedWebViewBackend::StartDownload(const std::string& suggestedName)
{
  downloadDestination = mClient.OnBackendDownloadDestination(suggestedName);
  return downloadDestination;
}

void ScriptedWebViewBackend::FinishDownload()
{
  if (FILE* file = std::fopen(downloadDestination.c_str(), "wbx"))
    std::fclose(file);
  mClient.OnBackendDownloadFinished(downloadDestination);
}

void ScriptedWebViewBackend::FailDownload() { mClient.OnBackendDownloadFailed(FileURIFromPath(downloadDestination)); }

WebViewBackendFactory MakeScriptedWebViewBackendFactory(ScriptedWebViewBackend** pLast)
{
  return [pLast](void*, WebViewBackendClient& client) {
    auto backend = std::make_unique<ScriptedWebViewBackend>(client);
    *pLast = backend.get();
    return backend;
  };
}

} // namespace iplug
