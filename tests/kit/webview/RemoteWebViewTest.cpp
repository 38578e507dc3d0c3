// The instrument's side of the editor's channel against helpers that misbehave, played by a
// thread at the far end of a socket pair: a helper that writes faster than the host's idle
// ticks take its frames is stopped and reported as one that hangs is, whatever it writes; one
// that keeps up is left alone; and a page message of many megabytes reaches the page's handler
// without being copied on the way.
#include "kit/webview/RemoteWebViewBackend.h"
#include "kit/webview/RemoteWebViewProtocol.h"
#include "tests/support/AllocationHook.h"
#include "tests/support/NullPageClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <sys/socket.h>
#include <thread>

namespace
{

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using iplug::WireWriter;
namespace remote = iplug::remote;

// A generous bound for a case's outcome; no case is timed against it.
constexpr auto kOutcomeLimit = 60s;

class Page final : public test_support::NullPageClient
{
public:
  void OnBackendScriptMessage(const iplug::WebViewScriptMessage& message) override
  {
    ++messages;
    lastBodyBytes = message.body.size();
    bodyIntact = message.body.find_first_not_of('m') == std::string::npos;
  }

  int messages = 0;
  size_t lastBodyBytes = 0;
  bool bodyIntact = false;
};

std::string PageMessage(const std::string& body)
{
  return WireWriter().Text(body).Text("file:///web/index.html").Flag(true).Bytes();
}

// The instrument's side pumped as a host's idle ticks would, and a helper thread that plays
// the other end until the instrument's side closes it.
class HostAndHelper
{
public:
  // helper is called again and again with the helper's end of the channel.
  HostAndHelper(const iplug::RemoteHelperOptions& options, std::function<void(iplug::WireChannel&)> helper)
  {
    int ends[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    editor = iplug::RemoteWebViewBackend::Attach(ends[0], options, page);
    editor->SetGoneHandler([this] { ++goneReports; });
    mHelper = std::thread([fd = ends[1], helper = std::move(helper)] {
      iplug::WireChannel channel(fd);
      while (channel.IsOpen())
        helper(channel);
    });
  }
  ~HostAndHelper()
  {
    editor.reset();
    mHelper.join();
  }

  // Pumps until done() or the limit; the most frames one pump delivered is kept.
  bool PumpUntil(const std::function<bool()>& done)
  {
    const Clock::time_point end = Clock::now() + kOutcomeLimit;
    while (!done() && Clock::now() < end)
    {
      const int before = page.messages;
      editor->Pump();
      mostPerPump = std::max(mostPerPump, page.messages - before);
      std::this_thread::sleep_for(2ms);
    }
    return done();
  }

  Page page;
  std::unique_ptr<iplug::RemoteWebViewBackend> editor;
  int goneReports = 0;
  int mostPerPump = 0;

private:
  std::thread mHelper;
};

// Answers each ping that has arrived.
void AnswerPings(iplug::WireChannel& channel)
{
  channel.Receive();
  while (std::optional<iplug::WireFrame> frame = channel.Next())
    if (frame->type == remote::kPing)
      channel.Send(remote::kPong);
}

iplug::RemoteHelperOptions Patience(std::chrono::milliseconds hangLimit)
{
  iplug::RemoteHelperOptions options;
  options.pingInterval = 20ms;
  options.hangLimit = hangLimit;
  return options;
}

TEST(RemoteWebView, AHelperThatOutpacesTheHostIsStoppedLikeOneThatHangs)
{
  const struct
  {
    const char* name;
    uint8_t type;
    std::string payload;
  } floods[] = {
    {"page messages", remote::kScriptMessage, PageMessage("m")},
    {"pongs", remote::kPong, ""},
  };
  for (const auto& flood : floods)
  {
    SCOPED_TRACE(flood.name);
    HostAndHelper pair(Patience(500ms), [&](iplug::WireChannel& channel) {
      for (int i = 0; i < 1024 && channel.Send(flood.type, flood.payload); ++i)
      {
      }
      channel.FlushAll();
    });
    EXPECT_TRUE(pair.PumpUntil([&] { return pair.editor->HelperGone(); }));
    EXPECT_EQ(pair.goneReports, 1);
    EXPECT_LE(pair.mostPerPump, iplug::RemoteWebViewBackend::kMaxFramesPerPump);
  }
}

TEST(RemoteWebView, AHelperThatKeepsUpIsNeverStopped)
{
  // Busy, but answering: a page message every few milliseconds and each ping answered, for
  // longer than the hang limit.
  HostAndHelper pair(Patience(1s), [](iplug::WireChannel& channel) {
    channel.Wait(5);
    AnswerPings(channel);
    channel.Send(remote::kScriptMessage, PageMessage("m"));
    channel.Flush();
  });
  EXPECT_FALSE(pair.PumpUntil([&] { return pair.editor->HelperGone() || pair.page.messages >= 400; }) &&
               pair.editor->HelperGone());
  EXPECT_GE(pair.page.messages, 400);
  EXPECT_EQ(pair.goneReports, 0);
}

TEST(RemoteWebView, AMessageOfManyMegabytesReachesThePageWithoutBeingCopied)
{
  const std::string frame = PageMessage(std::string(size_t(24) << 20, 'm'));
  std::atomic<bool> sent{false};
  HostAndHelper pair(Patience(10s), [&](iplug::WireChannel& channel) {
    if (!sent.exchange(true))
      channel.Send(remote::kScriptMessage, frame);
    channel.Wait(5);
    AnswerPings(channel);
  });
  test_support::CountAllocations allocations;
  ASSERT_TRUE(pair.PumpUntil([&] { return pair.page.messages > 0 || pair.editor->HelperGone(); }));
  const size_t bytes = allocations.Bytes();
  allocations.Stop();
  EXPECT_EQ(pair.page.lastBodyBytes, size_t(24) << 20);
  EXPECT_TRUE(pair.page.bodyIntact);
  EXPECT_LE(bytes, frame.size() + frame.size() / 2) << bytes << " bytes for a frame of " << frame.size();
  EXPECT_FALSE(pair.editor->HelperGone());
}

} // namespace
