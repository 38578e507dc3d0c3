// IWebView: the web view that shows the plug-in's page, and the page's events. The plug-in
// class overrides the On... hooks; the operations drive the view that the editor creates
// through the backend chosen at start-up (kit/webview).
//
// What the view lets the page do: only the top document of the plug-in's own page (loaded
// from its web/ folder) reaches OnMessageFromWebView; the view stays on that page (data:,
// blob: and about: addresses the page makes stay allowed) and a link the user follows to an
// http(s) or mailto address opens in the user's browser instead; a download lands under the
// last path component of its suggested name and never replaces an existing file.
#pragma once

#include "kit/wdl/wdlstring.h"
#include "kit/webview/WebViewBackend.h"

#include <functional>
#include <memory>
#include <string>

namespace iplug
{
class IWebView : private WebViewBackendClient
{
public:
  using completionHandlerFunc = std::function<void(const char* result)>;

  // The script message handler the page posts to, and the function the kit defines in every
  // page to post through it.
  static constexpr const char* kMessageHandlerName = "callback";
  static constexpr const char* kSendMessageFunction = "IPlugSendMsg";

  explicit IWebView(bool enableDevTools = false);
  ~IWebView() override;
  IWebView(const IWebView&) = delete;
  IWebView& operator=(const IWebView&) = delete;

  // Makes the view inside pParent with the chosen backend, installs the message bridge, then
  // calls OnWebViewReady. Returns the backend's native view, or null when no backend was
  // chosen (the page is then never shown and scripts are dropped).
  void* OpenWebView(void* pParent, float x, float y, float w, float h, float scale = 1.f);
  void CloseWebView();
  bool HasWebView() const { return mBackend != nullptr; }
  // What OpenWebView returned, while the view exists; null otherwise. Panels shown for the
  // view are found by it.
  void* GetWebViewNativeView() const { return mBackend ? mBackend->NativeView() : nullptr; }
  // From a load's start until it has finished.
  bool IsLoading() const { return mLoading; }
  // The page has told that it drew its first whole frame (its controls with the plug-in's
  // values); false again from the start of every load.
  bool IsPageDrawn() const { return mPageDrawn; }
  // The view's window can be seen on the screen: false while it is minimised, hidden or fully
  // covered, when its page draws nothing; true without a view.
  bool IsWebViewVisible() const { return mWebViewVisible; }
  // The file that the last LoadFile did not find in the web/ folder (the view then shows a
  // notice that names it); empty when it was found.
  const std::string& GetMissingPage() const { return mMissingPage; }

  // Shows html as the view's content, without a base address.
  void LoadHTML(const char* html);
  // Loads "web/" + fileName from the resources of the bundle with the given identifier; the
  // page may read its web/ folder.
  void LoadFile(const char* fileName, const char* bundleID = nullptr);
  // Runs a script in the page. It is dropped while no view exists or a load is under way.
  // The view reads no result back: a completion is never called.
  void EvaluateJavaScript(const char* scriptStr, completionHandlerFunc func = nullptr);
  // Asks for the page's scrolling on or off; the view scrolls as its page says either way.
  void EnableScroll(bool enable) { mScrollEnabled = enable; }
  bool GetScrollEnabled() const { return mScrollEnabled; }
  void SetWebViewBounds(float x, float y, float w, float h, float scale = 1.f);

  // The developer tools of the view; read when the view is created.
  void SetEnableDevTools(bool enable) { mEnableDevTools = enable; }
  bool GetEnableDevTools() const { return mEnableDevTools; }

  // Events of the view, on the main thread.
  // The view has just been created.
  virtual void OnWebViewReady() {}
  // A navigation of the view has finished and shows its document (a navigation that failed or
  // became a download does not count).
  virtual void OnWebContentLoaded() {}
  // The page posted a message (JSON text).
  virtual void OnMessageFromWebView(const char* /*jsonStr*/) {}
  // Asked for navigations that stay on the plug-in's page.
  virtual bool OnCanNavigateToURL(const char* /*url*/) { return true; }
  // True makes the view download a response of this MIME type instead of showing it.
  virtual bool OnCanDownloadMIMEType(const char* /*mimeType*/) { return false; }
  // path: the destination as a file address.
  virtual void OnFailedToDownloadFile(const char* /*path*/) {}
  virtual void OnDownloadedFile(const char* /*path*/) {}
  // Gives the destination path of a download whose suggested name is fileName.
  virtual void OnGetLocalDownloadPathForFile(const char* /*fileName*/, WDL_String& /*localPath*/) {}

protected:
  void MarkPageDrawn() { mPageDrawn = true; }

private:
  void OnBackendLoadStarted() override
  {
    mLoading = true;
    mPageDrawn = false;
  }
  void OnBackendLoadFinished() override;
  void OnBackendLoadFailed() override { mLoading = false; }
  void OnBackendScriptMessage(const WebViewScriptMessage& message) override;
  bool OnBackendDecideNavigation(const WebViewNavigation& navigation) override;
  bool OnBackendDecideDownload(const std::string& mimeType) override;
  std::string OnBackendDownloadDestination(const std::string& suggestedName) override;
  void OnBackendDownloadFinished(const std::string& path) override;
  void OnBackendDownloadFailed(const std::string& destinationURI) override;
  void OnBackendVisibilityChanged(bool visible) override { mWebViewVisible = visible; }

  bool mEnableDevTools;
  bool mScrollEnabled = true;
  bool mLoading = false;
  bool mPageDrawn = false;
  bool mWebViewVisible = true;
  std::string mMissingPage;
  std::string mWebFolder; // canonical path of the page's folder, once a file was loaded
  std::unique_ptr<WebViewBackend> mBackend;
};
} // namespace iplug
