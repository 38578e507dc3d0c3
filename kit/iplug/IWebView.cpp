#include "kit/iplug/IWebView.h"

#include "kit/cocoa/CocoaWorkspace.h"
#include "kit/iplug/IPlugPaths.h"
#include "kit/webview/WebViewRules.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace iplug
{
namespace
{

constexpr const char* kWebFolderName = "/web";

int ToPixels(float value) { return std::isfinite(value) ? static_cast<int>(std::lround(value)) : 0; }

// The canonical form of path, or empty when it does not exist.
std::string Canonical(const std::string& path)
{
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

} // namespace

IWebView::IWebView(bool enableDevTools)
  : mEnableDevTools(enableDevTools)
{
}

IWebView::~IWebView() = default;

void* IWebView::OpenWebView(void* pParent, float x, float y, float w, float h, float scale)
{
  CloseWebView();
  const WebViewBackendFactory& factory = GetWebViewBackendFactory();
  if (!factory)
    return nullptr;
  mBackend = factory(pParent, *this);
  if (!mBackend)
    return nullptr;
  mBackend->SetDeveloperExtras(mEnableDevTools);
  mBackend->InstallMessageBridge(kSendMessageFunction, kMessageHandlerName);
  SetWebViewBounds(x, y, w, h, scale);
  OnWebViewReady();
  return mBackend ? mBackend->NativeView() : nullptr;
}

void IWebView::CloseWebView()
{
  mBackend.reset();
  mLoading = false;
  mPageDrawn = false;
  mWebViewVisible = true;
}

void IWebView::LoadHTML(const char* html)
{
  if (!mBackend)
    return;
  mLoading = true;
  mPageDrawn = false;
  mBackend->LoadHTML(html ? html : "");
}

void IWebView::LoadFile(const char* fileName, const char* bundleID)
{
  if (!mBackend || !fileName)
    return;
  WDL_String resources;
  BundleResourcePath(resources, bundleID);
  const std::string wanted = std::string(resources.Get()) + kWebFolderName + "/" + fileName;
  const std::string folder = Canonical(std::string(resources.Get()) + kWebFolderName);
  const std::string path = Canonical(folder + "/" + fileName);
  if (folder.empty() || !IsInsideFolder(path, folder))
  {
    // Without it the view would stay blank and say nothing.
    mMissingPage = wanted;
    LoadHTML(EscapeHTML("The page cannot be shown: " + wanted + " was not found.").c_str());
    return;
  }
  mMissingPage.clear();
  mWebFolder = folder;
  mLoading = true;
  mPageDrawn = false;
  mBackend->LoadFile(path, folder);
}

void IWebView::EvaluateJavaScript(const char* scriptStr, completionHandlerFunc)
{
  if (!mBackend || mLoading || !scriptStr)
    return;
  mBackend->EvaluateScript(scriptStr);
}

void IWebView::SetWebViewBounds(float x, float y, float w, float h, float scale)
{
  if (!mBackend)
    return;
  const float factor = std::isfinite(scale) && scale > 0.f ? scale : 1.f;
  mBackend->SetBounds(ToPixels(x * factor), ToPixels(y * factor), ToPixels(w * factor), ToPixels(h * factor));
}

void IWebView::OnBackendLoadFinished()
{
  mLoading = false;
  OnWebContentLoaded();
}

void IWebView::OnBackendScriptMessage(const WebViewScriptMessage& message)
{
  // Only the page itself speaks for the plug-in: not a frame inside it, not a page that a
  // navigation or a status text put in its place.
  if (!message.fromTopFrame || mWebFolder.empty() || !IsOwnPageAddress(message.pageURI, mWebFolder))
    return;
  OnMessageFromWebView(message.body.c_str());
}

bool IWebView::OnBackendDecideNavigation(const WebViewNavigation& navigation)
{
  const bool staysOnPage =
    IsInlineAddress(navigation.uri) || (!mWebFolder.empty() && IsOwnPageAddress(navigation.uri, mWebFolder));
  if (staysOnPage && !navigation.newWindow)
    return OnCanNavigateToURL(navigation.uri.c_str());
  // Only what the user clicked goes to the browser; a page cannot open addresses by itself.
  if (navigation.userGesture && IsBrowserAddress(navigation.uri))
    cocoa::Workspace::Shared().OpenURL(navigation.uri);
  return false;
}

bool IWebView::OnBackendDecideDownload(const std::string& mimeType) { return OnCanDownloadMIMEType(mimeType.c_str()); }

std::string IWebView::OnBackendDownloadDestination(const std::string& suggestedName)
{
  WDL_String localPath;
  OnGetLocalDownloadPathForFile(ReduceDownloadName(suggestedName).c_str(), localPath);
  if (localPath.GetLength() == 0)
    return {};
  return FreeDownloadPath(localPath.Get());
}

void IWebView::OnBackendDownloadFinished(const std::string& path) { OnDownloadedFile(path.c_str()); }

void IWebView::OnBackendDownloadFailed(const std::string& destinationURI)
{
  OnFailedToDownloadFile(destinationURI.c_str());
}
} // namespace iplug
