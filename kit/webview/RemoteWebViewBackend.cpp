#include "kit/webview/RemoteWebViewBackend.h"

#include "kit/webview/RemoteWebViewProtocol.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace iplug
{
namespace
{

using Clock = std::chrono::steady_clock;

// How long a helper whose socket was closed gets to exit by itself.
constexpr auto kExitGrace = std::chrono::milliseconds(1000);
constexpr auto kExitPoll = std::chrono::milliseconds(10);
// A descriptor number above the standard ones, for moving the helper's end out of the way.
constexpr int kSpareFdFloor = 10;

std::vector<RemoteWebViewBackend*>& Alive()
{
  static std::vector<RemoteWebViewBackend*> backends;
  return backends;
}

// Starts program with its end of the socket as kHelperSocketFd; -1 when it cannot start.
pid_t Spawn(const std::vector<std::string>& arguments, int helperEnd)
{
  std::vector<char*> argv;
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, helperEnd, remote::kHelperSocketFd);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed ? -1 : pid;
}

} // namespace

std::unique_ptr<RemoteWebViewBackend> RemoteWebViewBackend::Start(const RemoteHelperOptions& options,
                                                                  unsigned long parentWindow,
                                                                  WebViewBackendClient& client)
{
  int ends[2];
  if (options.program.empty() || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
    return nullptr;
  // dup2 onto itself would keep close-on-exec, so the helper's end must not already be there.
  if (ends[1] == remote::kHelperSocketFd)
  {
    const int moved = fcntl(ends[1], F_DUPFD_CLOEXEC, kSpareFdFloor);
    close(ends[1]);
    ends[1] = moved;
  }
  std::vector<std::string> arguments{options.program};
  if (parentWindow != 0)
    arguments.insert(arguments.end(), {"--parent", std::to_string(parentWindow)});
  arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
  const pid_t pid = ends[1] >= 0 ? Spawn(arguments, ends[1]) : -1;
  if (ends[1] >= 0)
    close(ends[1]);
  if (pid < 0)
  {
    close(ends[0]);
    return nullptr;
  }
  return std::unique_ptr<RemoteWebViewBackend>(new RemoteWebViewBackend(ends[0], pid, parentWindow, options, client));
}

std::unique_ptr<RemoteWebViewBackend> RemoteWebViewBackend::Attach(int fd, const RemoteHelperOptions& options,
                                                                   WebViewBackendClient& client)
{
  return std::unique_ptr<RemoteWebViewBackend>(new RemoteWebViewBackend(fd, -1, 0, options, client));
}

RemoteWebViewBackend::RemoteWebViewBackend(int fd, pid_t pid, unsigned long parentWindow,
                                           const RemoteHelperOptions& options, WebViewBackendClient& client)
  : mChannel(fd)
  , mPid(pid)
  , mParentWindow(parentWindow)
  , mOptions(options)
  , mClient(client)
  , mPingSent(Clock::now())
{
  Alive().push_back(this);
}

RemoteWebViewBackend::~RemoteWebViewBackend()
{
  *mAlive = false;
  std::erase(Alive(), this);
  mChannel.Close();
  Reap(false);
}

RemoteWebViewBackend* RemoteWebViewBackend::FromNativeView(void* view)
{
  for (RemoteWebViewBackend* backend : Alive())
    if (backend == view)
      return backend;
  return nullptr;
}

RemoteWebViewBackend* RemoteWebViewBackend::WithParentWindow(unsigned long parentWindow)
{
  for (RemoteWebViewBackend* backend : Alive())
    if (parentWindow != 0 && backend->mParentWindow == parentWindow)
      return backend;
  return nullptr;
}

void RemoteWebViewBackend::Send(uint8_t type, const std::string& payload)
{
  if (!mGone && !mChannel.Send(type, payload))
    BecomeGone();
}

void RemoteWebViewBackend::LoadFile(const std::string& path, const std::string& readAccessFolder)
{
  mLoadOpen = true;
  Send(remote::kLoadFile, WireWriter().Text(path).Text(readAccessFolder).Bytes());
}

void RemoteWebViewBackend::LoadHTML(const std::string& html)
{
  mLoadOpen = true;
  Send(remote::kLoadHTML, WireWriter().Text(html).Bytes());
}

void RemoteWebViewBackend::EvaluateScript(const std::string& script)
{
  Send(remote::kEvaluateScript, WireWriter().Text(script).Bytes());
}

void RemoteWebViewBackend::InstallMessageBridge(const std::string& functionName, const std::string& handlerName)
{
  Send(remote::kInstallBridge, WireWriter().Text(functionName).Text(handlerName).Bytes());
}

void RemoteWebViewBackend::SetDeveloperExtras(bool enabled)
{
  Send(remote::kDeveloperExtras, WireWriter().Flag(enabled).Bytes());
}

void RemoteWebViewBackend::SetBounds(int x, int y, int width, int height)
{
  Send(remote::kSetBounds, WireWriter().Int(x).Int(y).Int(width).Int(height).Bytes());
}

void RemoteWebViewBackend::Pump()
{
  if (mGone)
    return;
  std::weak_ptr<bool> alive = mAlive;
  mChannel.Flush();
  const bool outpaced = mChannel.Receive();
  int delivered = 0;
  for (; delivered < kMaxFramesPerPump; ++delivered)
  {
    std::optional<WireFrame> frame = mChannel.Next();
    if (!frame)
      break;
    // Delivering may find the helper gone (an answer it no longer reads): nothing after counts.
    if (!Deliver(std::move(*frame)) || mGone)
      return;
  }
  const bool framesLeft = delivered == kMaxFramesPerPump;
  // The helper's last frames are still delivered after it closed its end.
  if (!mChannel.IsOpen())
  {
    if (!framesLeft)
      BecomeGone();
    return;
  }
  CheckAnswering(outpaced || framesLeft);
}

bool RemoteWebViewBackend::Request(uint8_t request, const std::string& payload, uint8_t answer,
                                   std::function<void(std::string&&)> onAnswer)
{
  if (mGone || mAwaited != 0 || answer == 0)
    return false;
  mAwaited = answer;
  mOnAnswer = std::move(onAnswer);
  Send(request, payload);
  return !mGone;
}

bool RemoteWebViewBackend::Deliver(WireFrame&& frame)
{
  std::weak_ptr<bool> alive = mAlive;
  if (mAwaited != 0 && frame.type == mAwaited)
  {
    std::function<void(std::string &&)> onAnswer = std::move(mOnAnswer);
    mOnAnswer = nullptr;
    mAwaited = 0;
    onAnswer(std::move(frame.payload));
    return !alive.expired();
  }
  WireReader reader(frame.payload);
  switch (frame.type)
  {
    case remote::kPong: mPingOut = false; break;
    case remote::kLoadStarted:
      mLoadOpen = true;
      mClient.OnBackendLoadStarted();
      break;
    case remote::kLoadFinished:
      mLoadOpen = false;
      mClient.OnBackendLoadFinished();
      break;
    case remote::kLoadFailed:
      mLoadOpen = false;
      mClient.OnBackendLoadFailed();
      break;
    case remote::kScriptMessage:
    {
      // The body (a sample the page sends can be tens of megabytes) leaves the frame uncopied.
      const std::string_view body = reader.TextView();
      WebViewScriptMessage message;
      message.pageURI = reader.Text();
      message.fromTopFrame = reader.Flag();
      if (!reader.Complete())
        break;
      message.body = WireReader::Extract(std::move(frame.payload), body);
      mClient.OnBackendScriptMessage(message);
      break;
    }
    case remote::kAskNavigation:
    {
      WebViewNavigation navigation;
      navigation.uri = reader.Text();
      navigation.userGesture = reader.Flag();
      navigation.newWindow = reader.Flag();
      const bool allowed = reader.Complete() && mClient.OnBackendDecideNavigation(navigation);
      if (!alive.expired())
        Send(remote::kNavigationAnswer, WireWriter().Flag(allowed).Bytes());
      break;
    }
    case remote::kAskDownload:
    {
      const std::string mime = reader.Text();
      const bool download = reader.Complete() && mClient.OnBackendDecideDownload(mime);
      if (!alive.expired())
        Send(remote::kDownloadAnswer, WireWriter().Flag(download).Bytes());
      break;
    }
    case remote::kAskDestination:
    {
      const std::string name = reader.Text();
      const std::string path = reader.Complete() ? mClient.OnBackendDownloadDestination(name) : std::string();
      if (!alive.expired())
        Send(remote::kDestinationAnswer, WireWriter().Text(path).Bytes());
      break;
    }
    case remote::kDownloadFinished:
    {
      const std::string path = reader.Text();
      if (reader.Complete())
        mClient.OnBackendDownloadFinished(path);
      break;
    }
    case remote::kDownloadFailed:
    {
      const std::string uri = reader.Text();
      if (reader.Complete())
        mClient.OnBackendDownloadFailed(uri);
      break;
    }
    case remote::kVisibilityChanged:
    {
      const bool visible = reader.Flag();
      if (reader.Complete())
        mClient.OnBackendVisibilityChanged(visible);
      break;
    }
    default: // an answer nobody waits for any more
      break;
  }
  return !alive.expired();
}

void RemoteWebViewBackend::CheckAnswering(bool behind)
{
  const Clock::time_point now = Clock::now();
  if (!behind)
    mBehindSince.reset();
  else if (!mBehindSince)
    mBehindSince = now;
  const bool hangs = mPingOut && now - mPingSent > mOptions.hangLimit;
  const bool floods = mBehindSince && now - *mBehindSince > mOptions.hangLimit;
  if (hangs || floods)
  {
    Reap(true);
    BecomeGone();
    return;
  }
  if (!mPingOut && now - mPingSent >= mOptions.pingInterval)
  {
    mPingOut = true;
    mPingSent = now;
    Send(remote::kPing);
  }
}

void RemoteWebViewBackend::BecomeGone()
{
  if (mGone)
    return;
  mGone = true;
  mChannel.Close();
  Reap(true);
  mAwaited = 0;
  mOnAnswer = nullptr;
  std::weak_ptr<bool> alive = mAlive;
  if (mLoadOpen)
  {
    mLoadOpen = false;
    mClient.OnBackendLoadFailed();
  }
  if (!alive.expired() && mGoneHandler)
    mGoneHandler();
}

void RemoteWebViewBackend::Reap(bool kill)
{
  if (mPid <= 0)
    return;
  if (!kill)
  {
    const Clock::time_point deadline = Clock::now() + kExitGrace;
    while (Clock::now() < deadline)
    {
      const pid_t done = waitpid(mPid, nullptr, WNOHANG);
      if (done == mPid || (done < 0 && errno != EINTR))
      {
        mPid = -1;
        return;
      }
      std::this_thread::sleep_for(kExitPoll);
    }
  }
  // A helper someone else already reaped (a host that ignores SIGCHLD) is not signalled: its
  // number may belong to another process by now.
  const pid_t done = waitpid(mPid, nullptr, WNOHANG);
  if (done == mPid || done < 0)
  {
    mPid = -1;
    return;
  }
  ::kill(mPid, SIGKILL);
  while (waitpid(mPid, nullptr, 0) < 0 && errno == EINTR)
  {
  }
  mPid = -1;
}

WebViewBackendFactory MakeRemoteWebViewBackendFactory(RemoteHelperOptions options)
{
  return
    [options = std::move(options)](void* pParent, WebViewBackendClient& client) -> std::unique_ptr<WebViewBackend> {
      return RemoteWebViewBackend::Start(options, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(pParent)),
                                         client);
    };
}

} // namespace iplug
