// The editor helper's side of a remote web view: it serves one end of the socket pair, runs
// the instrument's commands on a local view made by a backend factory, and sends the view's
// events back. Decisions (navigation, downloads) are the instrument's: the server asks and
// waits for the answer, answering pings meanwhile and keeping other commands for later.
// Single-threaded; the helper's main loop calls Pump() when Fd() is readable and when the
// wake-up handler asks for it.
#pragma once

#include "kit/webview/WebViewBackend.h"
#include "kit/webview/WireChannel.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace iplug
{

class RemoteWebViewServer final : private WebViewBackendClient
{
public:
  // Takes ownership of fd; the view is made by factory inside pParent.
  RemoteWebViewServer(int fd, const WebViewBackendFactory& factory, void* pParent);
  ~RemoteWebViewServer() override;

  int Fd() const { return mChannel.Fd(); }
  // Runs the commands that have arrived. False once the instrument has closed its end.
  bool Pump();
  WebViewBackend* View() { return mView.get(); }

  // Commands the server does not know itself (the panels): the handler answers with Reply.
  void SetRequestHandler(std::function<void(uint8_t type, const std::string& payload)> handler)
  {
    mRequestHandler = std::move(handler);
  }
  // Runs after the view took new bounds.
  void SetBoundsHandler(std::function<void(int width, int height)> handler) { mBoundsHandler = std::move(handler); }
  // Asked to make the main loop call Pump() soon: commands wait that arrived during a decision.
  void SetWakeUpHandler(std::function<void()> handler) { mWakeUp = std::move(handler); }
  void Reply(uint8_t type, const std::string& payload = {});

private:
  void Run(const WireFrame& frame);
  // Sends a question and returns the payload of its answer; empty when the socket closed.
  std::string AskAndWait(uint8_t type, const std::string& payload, uint8_t answer);

  void OnBackendLoadStarted() override;
  void OnBackendLoadFinished() override;
  void OnBackendLoadFailed() override;
  void OnBackendScriptMessage(const WebViewScriptMessage& message) override;
  bool OnBackendDecideNavigation(const WebViewNavigation& navigation) override;
  bool OnBackendDecideDownload(const std::string& mimeType) override;
  std::string OnBackendDownloadDestination(const std::string& suggestedName) override;
  void OnBackendDownloadFinished(const std::string& path) override;
  void OnBackendDownloadFailed(const std::string& destinationURI) override;
  void OnBackendVisibilityChanged(bool visible) override;

  WireChannel mChannel;
  std::deque<WireFrame> mLater;
  std::function<void(uint8_t, const std::string&)> mRequestHandler;
  std::function<void(int, int)> mBoundsHandler;
  std::function<void()> mWakeUp;
  std::unique_ptr<WebViewBackend> mView;
};

} // namespace iplug
