// The web-view backend of the plug-in build: the page is shown by an editor helper program
// that runs in a process of its own (so the host's process never loads a toolkit), and this
// backend forwards the view's calls to it over a socket pair and hands the helper's events to
// its client, the kit's IWebView, which takes every decision as with a local view.
//
// Everything runs on the owner's thread: the owner calls Pump() when Fd() is readable or on
// its idle tick, and Pump() never blocks and does a bounded amount of work. Writes never block
// either, and nothing waits for the helper: a question to it (a file panel) is a request whose
// answer arrives in a later Pump(). A helper that exits, that answers no ping for longer than
// the hang limit, or that writes faster than Pump() takes its frames for that long, is "gone":
// it is killed, an unfinished load is reported as failed, a request waiting for it is dropped,
// later calls are dropped, and the gone handler runs once.
#pragma once

#include "kit/webview/WebViewBackend.h"
#include "kit/webview/WireChannel.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace iplug
{

struct RemoteHelperOptions
{
  std::string program;                // the helper's path
  std::vector<std::string> arguments; // given after the backend's own
  std::chrono::milliseconds pingInterval{1000};
  std::chrono::milliseconds hangLimit{10000};
};

class RemoteWebViewBackend final : public WebViewBackend
{
public:
  // Starts the helper with its end of a new socket pair; parentWindow is the X window the
  // helper puts its view into (0: a window of its own). Null when the helper cannot start.
  static std::unique_ptr<RemoteWebViewBackend> Start(const RemoteHelperOptions& options, unsigned long parentWindow,
                                                     WebViewBackendClient& client);
  // Talks to a helper that runs already (a test's or a fuzzer's own end of a socket pair) over
  // fd, which it takes; there is no process to end. options.program is not used.
  static std::unique_ptr<RemoteWebViewBackend> Attach(int fd, const RemoteHelperOptions& options,
                                                      WebViewBackendClient& client);
  // Closes the socket, which ends the helper, and waits a moment for it before killing it.
  ~RemoteWebViewBackend() override;

  void LoadFile(const std::string& path, const std::string& readAccessFolder) override;
  void LoadHTML(const std::string& html) override;
  void EvaluateScript(const std::string& script) override;
  void InstallMessageBridge(const std::string& functionName, const std::string& handlerName) override;
  void SetDeveloperExtras(bool enabled) override;
  void SetBounds(int x, int y, int width, int height) override;
  // The backend itself; FromNativeView finds it again.
  void* NativeView() override { return this; }

  // The backend whose NativeView() is view, or null when none that is alive has it.
  static RemoteWebViewBackend* FromNativeView(void* view);
  // The backend alive whose helper was given the X window parentWindow, or null.
  static RemoteWebViewBackend* WithParentWindow(unsigned long parentWindow);

  // The socket to watch for readability; -1 once the helper is gone.
  int Fd() const { return mChannel.Fd(); }
  // The most frames one Pump() delivers; the rest wait for the next.
  static constexpr int kMaxFramesPerPump = 256;

  // Sends what is queued, delivers the helper's events (at most kMaxFramesPerPump, read within
  // the channel's limit) and checks that it still answers and keeps up.
  void Pump();
  bool HelperGone() const { return mGone; }
  pid_t HelperPid() const { return mPid; }
  // Runs once when the helper is found gone (not when this backend is destroyed).
  void SetGoneHandler(std::function<void()> handler) { mGoneHandler = std::move(handler); }

  // Sends a request whose answer is the helper's next frame of type answer: onAnswer runs with
  // its payload inside a later Pump(). One request at a time: while one waits, or once the
  // helper is gone, nothing is sent and the result is false. A request still waiting when the
  // helper goes or this backend is destroyed is dropped: its onAnswer never runs.
  bool Request(uint8_t request, const std::string& payload, uint8_t answer,
               std::function<void(std::string&& payload)> onAnswer);

private:
  RemoteWebViewBackend(int fd, pid_t pid, unsigned long parentWindow, const RemoteHelperOptions& options,
                       WebViewBackendClient& client);
  void Send(uint8_t type, const std::string& payload = {});
  // Delivers one frame; false when delivering it destroyed this backend.
  bool Deliver(WireFrame&& frame);
  // behind: frames were left waiting by this Pump().
  void CheckAnswering(bool behind);
  void BecomeGone();
  void Reap(bool kill);

  WireChannel mChannel;
  pid_t mPid;
  unsigned long mParentWindow;
  RemoteHelperOptions mOptions;
  WebViewBackendClient& mClient;
  std::function<void()> mGoneHandler;
  bool mGone = false;
  bool mLoadOpen = false; // a load was asked for or started and has not ended
  bool mPingOut = false;
  std::chrono::steady_clock::time_point mPingSent;
  // Since when every Pump() has left frames waiting; empty while the helper is kept up with.
  std::optional<std::chrono::steady_clock::time_point> mBehindSince;
  uint8_t mAwaited = 0; // the frame type that answers the waiting request, 0 when none waits
  std::function<void(std::string&&)> mOnAnswer;
  std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

// A factory for IWebView: pParent is the X window id of the container (as a pointer-sized
// integer), or null for a window of the helper's own.
WebViewBackendFactory MakeRemoteWebViewBackendFactory(RemoteHelperOptions options);

} // namespace iplug
