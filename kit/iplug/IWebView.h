// IWebView: the web view that shows the plug-in's page, and the page's events. The plug-in
// class overrides the On... hooks; the operations drive the view that the editor creates.
#pragma once

#include "kit/wdl/wdlstring.h"

#include <functional>

namespace iplug
{
class IWebView
{
public:
  using completionHandlerFunc = std::function<void(const char* result)>;

  explicit IWebView(bool enableDevTools = false)
    : mEnableDevTools(enableDevTools)
  {
  }
  virtual ~IWebView() = default;
  IWebView(const IWebView&) = delete;
  IWebView& operator=(const IWebView&) = delete;

  // Shows html as the view's content, without a base address.
  void LoadHTML(const char* /*html*/) {}
  void LoadURL(const char* /*url*/) {}
  // Loads "web/" + fileName from the resources of the bundle with the given identifier.
  void LoadFile(const char* /*fileName*/, const char* /*bundleID*/ = nullptr) {}
  void ReloadPageContent() {}
  // Runs a script in the page; the completion, when given, receives its result.
  void EvaluateJavaScript(const char* /*scriptStr*/, completionHandlerFunc /*func*/ = nullptr) {}
  // Asks for the page's scrolling on or off.
  void EnableScroll(bool /*enable*/) {}
  void EnableInteraction(bool /*enable*/) {}
  void SetWebViewBounds(float /*x*/, float /*y*/, float /*w*/, float /*h*/, float /*scale*/ = 1.f) {}

  // The developer tools of the view; read when the view is created.
  void SetEnableDevTools(bool enable) { mEnableDevTools = enable; }
  bool GetEnableDevTools() const { return mEnableDevTools; }

  // Events of the view, on the main thread.
  // The view has just been created.
  virtual void OnWebViewReady() {}
  // A navigation of the view has finished.
  virtual void OnWebContentLoaded() {}
  // The page posted a message (JSON text).
  virtual void OnMessageFromWebView(const char* /*jsonStr*/) {}
  virtual bool OnCanNavigateToURL(const char* /*url*/) { return true; }
  // True makes the view download a response of this MIME type instead of showing it.
  virtual bool OnCanDownloadMIMEType(const char* /*mimeType*/) { return false; }
  virtual void OnFailedToDownloadFile(const char* /*path*/) {}
  virtual void OnDownloadedFile(const char* /*path*/) {}
  // Gives the destination path of a download whose suggested name is fileName.
  virtual void OnGetLocalDownloadPathForFile(const char* /*fileName*/, WDL_String& /*localPath*/) {}

private:
  bool mEnableDevTools;
};
} // namespace iplug
