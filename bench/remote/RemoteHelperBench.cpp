// What a broken or hostile editor helper costs the host: for each kind of helper, the host's
// side of the remote web view runs in a process of its own, pumped as a host's idle tick
// (every 16 ms), and the program prints the longest idle call, the host's peak memory and
// how the case ended. The helpers are this program again, started with --fake-helper:
//   flood    loads the page, then writes small page messages without pause and never answers
//   message  loads the page, then sends one page message of 64 MiB (a sample as base64)
//   panel    loads the page, then answers the first panel request with 64 MiB of empty paths
// and one case measures the channel alone:
//   channel  16, 32 and 64 MiB of small frames written by a thread and taken by the reader
//
//   bench_remote_helper [CASE...]
#include "kit/cocoa/CocoaPanels.h"
#include "kit/cocoa/RemotePanels.h"
#include "kit/iplug/WebViewEditorDelegate.h"
#include "kit/webview/RemoteWebViewBackend.h"
#include "kit/webview/RemoteWebViewProtocol.h"
#include "kit/webview/WireChannel.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{

using Clock = std::chrono::steady_clock;
namespace remote = iplug::remote;

constexpr int kIdleMs = 16;
constexpr auto kCaseLimit = std::chrono::seconds(60);
constexpr size_t kBigBytes = iplug::WireChannel::kMaxFrameBytes;

// ---- The fake helpers ----

void WriteAll(int fd, const std::string& bytes)
{
  size_t done = 0;
  while (done < bytes.size())
  {
    const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
    {
      pollfd watch{fd, POLLOUT, 0};
      poll(&watch, 1, -1);
      continue;
    }
    if (n <= 0)
      _exit(0); // the host has gone
    done += static_cast<size_t>(n);
  }
}

std::string Frame(uint8_t type, const std::string& payload)
{
  std::string bytes;
  const uint32_t length = static_cast<uint32_t>(payload.size() + 1);
  for (int shift = 0; shift < 32; shift += 8)
    bytes.push_back(static_cast<char>((length >> shift) & 0xff));
  bytes.push_back(static_cast<char>(type));
  return bytes + payload;
}

std::string PageMessage(const std::string& body, const std::string& page)
{
  return Frame(remote::kScriptMessage, iplug::WireWriter().Text(body).Text(page).Flag(true).Bytes());
}

// Serves the socket, writing as fast as the host reads: answers the page load, then does what
// the case does.
int RunFakeHelper(const std::string& kind)
{
  const int fd = remote::kHelperSocketFd;
  iplug::WireChannel reader(fd);
  std::string page;
  bool answering = kind != "flood";
  for (;;)
  {
    reader.Wait(-1);
    reader.Receive();
    if (!reader.IsOpen())
      return 0;
    while (std::optional<iplug::WireFrame> frame = reader.Next())
    {
      iplug::WireReader fields(frame->payload);
      if (frame->type == remote::kLoadFile)
      {
        page = "file://" + fields.Text();
        WriteAll(fd, Frame(remote::kLoadStarted, {}) + Frame(remote::kLoadFinished, {}));
        if (kind == "flood")
        {
          std::string burst;
          while (burst.size() < 65536)
            burst += PageMessage("{}", page);
          for (;;)
            WriteAll(fd, burst);
        }
        if (kind == "message")
        {
          const std::string head = R"({"msg":"SAMFUI","msgTag":1,"ctrlTag":-1,"data":")";
          const std::string tail = "\"}";
          const size_t overhead = PageMessage(head + tail, page).size() - 5;
          std::string body = head + std::string((kBigBytes - overhead - 1) / 4 * 4, 'A') + tail;
          WriteAll(fd, PageMessage(body, page));
        }
      }
      else if (frame->type == remote::kRunPanel && kind == "panel")
      {
        // A count as large as the bytes allow, and that many empty paths.
        const size_t entries = (kBigBytes - 1 - 4) / 4;
        std::string payload = iplug::WireWriter().Int(static_cast<int32_t>(entries)).Bytes();
        payload.resize(payload.size() + entries * 4, '\0');
        WriteAll(fd, Frame(remote::kPanelChosen, payload));
      }
      else if (frame->type == remote::kPing && answering)
        WriteAll(fd, Frame(remote::kPong, {}));
    }
  }
}

// ---- The host's side ----

class Editor final : public iplug::WebViewEditorDelegate
{
public:
  Editor()
    : WebViewEditorDelegate(1)
  {
  }
  void SendArbitraryMsgFromUI(int, int, int dataSize, const void*) override { received = dataSize; }
  int received = -1;
};

long PeakKiB()
{
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

int RunHostCase(const std::string& kind, const char* self)
{
  const long startKiB = PeakKiB();
  iplug::RemoteHelperOptions options;
  options.program = self;
  options.arguments = {"--fake-helper", kind};
  iplug::SetWebViewBackendFactory(iplug::MakeRemoteWebViewBackendFactory(options));
  cocoa::SetPanelBackend(cocoa::MakeRemotePanelBackend());
  Editor editor;
  iplug::RemoteWebViewBackend* backend =
    iplug::RemoteWebViewBackend::FromNativeView(editor.OpenWebView(nullptr, 0.f, 0.f, 640.f, 480.f));
  if (!backend)
    return std::fprintf(stderr, "the helper did not start\n"), 1;
  editor.LoadFile("index.html");

  const Clock::time_point start = Clock::now();
  double longestMs = 0.0;
  bool panelAsked = false;
  std::string outcome = "no outcome within the limit";
  while (Clock::now() - start < kCaseLimit)
  {
    pollfd watch{backend->Fd(), POLLIN, 0};
    poll(&watch, backend->Fd() >= 0 ? 1 : 0, kIdleMs);
    const Clock::time_point before = Clock::now();
    backend->Pump();
    if (kind == "panel" && !editor.IsLoading() && !panelAsked)
    {
      panelAsked = true;
      cocoa::OpenPanel().BeginSheetModalForWindow(backend, [&](std::vector<cocoa::URL> urls) {
        outcome = urls.empty() ? "the answer was refused" : "the answer gave a path";
      });
    }
    longestMs = std::max(longestMs, std::chrono::duration<double, std::milli>(Clock::now() - before).count());
    if (backend->HelperGone())
    {
      outcome = "the helper was stopped";
      break;
    }
    if (editor.received >= 0)
    {
      outcome = "the message arrived (" + std::to_string(editor.received >> 20) + " MiB of data)";
      break;
    }
    if (panelAsked && outcome.rfind("the answer", 0) == 0)
      break;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("%-8s longest idle call %8.1f ms   peak memory %6ld MB (%ld MB before)   after %5.1f s: %s\n",
              kind.c_str(), longestMs, PeakKiB() / 1024, startKiB / 1024, seconds, outcome.c_str());
  editor.CloseWebView();
  return 0;
}

// The reader alone: frames of 14 bytes, written by a thread as fast as the reader takes them.
void MeasureChannel()
{
  const std::string frame = Frame(remote::kScriptMessage, "0123456789");
  for (const size_t mebibytes : {16, 32, 64})
  {
    int ends[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, ends);
    const size_t frames = (mebibytes << 20) / frame.size();
    std::thread writer([&, fd = ends[1]] {
      std::string burst;
      for (int i = 0; i < 4096; ++i)
        burst += frame;
      for (size_t sent = 0; sent < frames; sent += 4096)
        WriteAll(fd, burst);
      close(fd);
    });
    iplug::WireChannel reader(ends[0]);
    const Clock::time_point start = Clock::now();
    size_t taken = 0;
    while (reader.IsOpen())
    {
      reader.Wait(100);
      reader.Receive();
      while (reader.Next())
        ++taken;
    }
    while (reader.Next())
      ++taken;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    writer.join();
    std::printf("channel  %2zu MiB of small frames taken in %.3f s (%zu frames)\n", mebibytes, seconds, taken);
  }
}

} // namespace

int main(int argc, char** argv)
{
  if (argc == 3 && std::strcmp(argv[1], "--fake-helper") == 0)
    return RunFakeHelper(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--host") == 0)
    return std::strcmp(argv[2], "channel") == 0 ? (MeasureChannel(), 0) : RunHostCase(argv[2], "/proc/self/exe");
  std::vector<std::string> kinds(argv + 1, argv + argc);
  if (kinds.empty())
    kinds = {"flood", "message", "panel", "channel"};
  // Each case in a process of its own, so that its peak memory is its own.
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0)
    return 1;
  self[length] = '\0';
  int failed = 0;
  for (const std::string& kind : kinds)
  {
    char* caseArgv[] = {self, const_cast<char*>("--host"), const_cast<char*>(kind.c_str()), nullptr};
    pid_t pid = -1;
    int status = 0;
    if (posix_spawn(&pid, self, nullptr, nullptr, caseArgv, environ) != 0 || waitpid(pid, &status, 0) != pid ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      ++failed;
  }
  return failed == 0 ? 0 : 1;
}
