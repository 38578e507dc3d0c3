// The editor helper on a real display (run under with-own-display.sh): the instrument's web
// view, on the remote backend, drives the page in the helper's process and hears it back; the
// helper enters the X window it is given and follows the view's size; it ends when its socket
// closes; it keeps answering while a file panel is open; and a helper that dies or hangs is
// reported without blocking the instrument.
#include "kit/cocoa/RemotePanels.h"
#include "kit/iplug/IWebView.h"
#include "kit/webview/RemoteWebViewBackend.h"
#include "tests/support/FakeUserInput.h"

#include <gtest/gtest.h>

// After the test framework: Xlib's macros would break its names.
#include "tests/support/XWindowTree.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kPageLoadLimit = 60s;
constexpr int kWidth = 480;
constexpr int kHeight = 320;

class PageView final : public iplug::IWebView
{
public:
  void OnMessageFromWebView(const char* json) override { messages.emplace_back(json); }
  void OnWebContentLoaded() override { ++loads; }

  bool Heard(const std::string& part) const
  {
    for (const std::string& message : messages)
      if (message.find(part) != std::string::npos)
        return true;
    return false;
  }

  std::vector<std::string> messages;
  int loads = 0;
};

iplug::RemoteHelperOptions Helper()
{
  iplug::RemoteHelperOptions options;
  options.program = ONDAVEL_EDITOR_HELPER;
  return options;
}

// Pumps the backend as a host's idle tick would, until done() or the limit.
bool PumpUntil(iplug::RemoteWebViewBackend& backend, const std::function<bool()>& done,
               std::chrono::milliseconds limit = kPageLoadLimit)
{
  const Clock::time_point end = Clock::now() + limit;
  while (!done())
  {
    if (Clock::now() > end)
      return false;
    pollfd watch{backend.Fd(), POLLIN, 0};
    poll(&watch, backend.Fd() >= 0 ? 1 : 0, 20);
    backend.Pump();
  }
  return true;
}

struct Editor
{
  explicit Editor(unsigned long parent = 0, iplug::RemoteHelperOptions options = Helper())
  {
    iplug::SetWebViewBackendFactory(iplug::MakeRemoteWebViewBackendFactory(std::move(options)));
    backend = iplug::RemoteWebViewBackend::FromNativeView(
      view.OpenWebView(reinterpret_cast<void*>(parent), 0.f, 0.f, kWidth, kHeight));
  }
  ~Editor() { iplug::SetWebViewBackendFactory(nullptr); }

  bool Load()
  {
    view.LoadFile("index.html");
    return PumpUntil(*backend, [this] { return view.loads > 0 && view.Heard("ready"); });
  }

  PageView view;
  iplug::RemoteWebViewBackend* backend = nullptr;
};

bool Exited(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

TEST(EditorHelper, ScriptsReachThePageAndItsMessagesComeBack)
{
  Editor editor;
  ASSERT_NE(editor.backend, nullptr);
  ASSERT_TRUE(editor.Load());
  editor.view.EvaluateJavaScript("document.getElementById('text').textContent = 'changed by the instrument';"
                                 "IPlugSendMsg({ text: document.getElementById('text').textContent });");
  EXPECT_TRUE(PumpUntil(*editor.backend, [&] { return editor.view.Heard("changed by the instrument"); }));
  // The checks of the view still hold: a frame inside the page does not speak for it.
  editor.view.EvaluateJavaScript("const f = document.createElement('iframe'); document.body.appendChild(f);"
                                 "f.contentWindow.webkit.messageHandlers.callback.postMessage('{\"frame\":1}');"
                                 "IPlugSendMsg({ after: 'frame' });");
  EXPECT_TRUE(PumpUntil(*editor.backend, [&] { return editor.view.Heard("after"); }));
  EXPECT_FALSE(editor.view.Heard("frame\":1"));
}

TEST(EditorHelper, TheHelperAsksTheInstrumentWhereThePageMayGo)
{
  Editor editor;
  ASSERT_NE(editor.backend, nullptr);
  ASSERT_TRUE(editor.Load());
  // Refused: a page outside web/. The page stays and speaks a second later.
  editor.view.EvaluateJavaScript("setTimeout(() => IPlugSendMsg({ stayed: true }), 1000); location.href = 'file:///';");
  EXPECT_TRUE(PumpUntil(*editor.backend, [&] { return editor.view.Heard("stayed"); }));
  EXPECT_EQ(editor.view.loads, 1);
  // Allowed: another page of web/.
  editor.view.EvaluateJavaScript("location.href = 'other.html';");
  EXPECT_TRUE(PumpUntil(*editor.backend, [&] { return editor.view.Heard("other") && editor.view.loads == 2; }));
}

class XDisplay
{
public:
  XDisplay()
    : mDisplay(XOpenDisplay(nullptr))
  {
  }
  ~XDisplay()
  {
    if (mDisplay)
      XCloseDisplay(mDisplay);
  }
  Display* operator*() const { return mDisplay; }

private:
  Display* mDisplay;
};

using ondavel_e2e::ChildWindows;

// The colour in the middle of what the window shows, children included.
unsigned long CentrePixel(Display* display, Window window, int width, int height)
{
  XImage* image = XGetImage(display, window, width / 2, height / 2, 1, 1, AllPlanes, ZPixmap);
  if (!image)
    return 0;
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return pixel;
}

TEST(EditorHelper, ShowsThePageInsideTheGivenWindowAndFollowsItsSize)
{
  XDisplay display;
  ASSERT_NE(*display, nullptr);
  const Window container = ondavel_e2e::MapTopLevelWindow(*display, 800, 600);
  {
    Editor editor(container);
    ASSERT_NE(editor.backend, nullptr);
    ASSERT_TRUE(editor.Load());
    // The page's own colour, rgb(30, 144, 255), fills the middle of the container.
    EXPECT_TRUE(
      PumpUntil(*editor.backend, [&] { return CentrePixel(*display, container, kWidth, kHeight) == 0x1e90ff; }))
      << std::hex << CentrePixel(*display, container, kWidth, kHeight);
    const std::vector<Window> inside = ChildWindows(*display, container);
    ASSERT_EQ(inside.size(), 1u);

    // Smaller and larger: the window must shrink with the view, not only grow around it.
    for (const auto& [width, height] : {std::pair{400, 260}, std::pair{640, 400}})
    {
      editor.view.SetWebViewBounds(0.f, 0.f, width, height);
      const std::string size = "\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height);
      EXPECT_TRUE(PumpUntil(*editor.backend, [&] { return editor.view.Heard(size); })) << size;
      XWindowAttributes attributes;
      XGetWindowAttributes(*display, inside[0], &attributes);
      EXPECT_EQ(attributes.width, width);
      EXPECT_EQ(attributes.height, height);
    }
  }
  // The helper's window left with the helper.
  XSync(*display, False);
  EXPECT_TRUE(ChildWindows(*display, container).empty());
  XDestroyWindow(*display, container);
}

// The animation frames the page has counted so far, or -1 when it does not answer.
int PageFrames(Editor& editor)
{
  constexpr const char* kKey = "{\"frames\":";
  editor.view.EvaluateJavaScript("IPlugSendMsg({ frames })");
  const size_t asked = editor.view.messages.size();
  if (!PumpUntil(
        *editor.backend, [&] { return editor.view.messages.size() > asked && editor.view.Heard(kKey); }, 10s))
    return -1;
  for (auto it = editor.view.messages.rbegin(); it != editor.view.messages.rend(); ++it)
    if (it->rfind(kKey, 0) == 0)
      return std::stoi(it->substr(std::strlen(kKey)));
  return -1;
}

// A window that cannot be seen, because a window above it is unmapped or another covers it
// whole, is reported hidden, and its page stops drawing until it can be seen again.
TEST(EditorHelper, APageNobodyCanSeeDrawsNothingUntilItIsSeenAgain)
{
  XDisplay display;
  ASSERT_NE(*display, nullptr);
  const Window host = ondavel_e2e::MapTopLevelWindow(*display, kWidth + 40, kHeight + 40);
  Window cover = 0;
  struct Way
  {
    const char* name;
    std::function<void()> hide;
    std::function<void()> show;
  };
  const Way ways[] = {
    {"unmapped", [&] { XUnmapWindow(*display, host); }, [&] { XMapWindow(*display, host); }},
    {"covered", [&] { cover = ondavel_e2e::MapTopLevelWindow(*display, kWidth + 80, kHeight + 80); },
     [&] { XDestroyWindow(*display, cover); }},
  };
  {
    // The helper's window goes into a window inside the host's, as in a plug-in host.
    const Window container = XCreateSimpleWindow(*display, host, 20, 20, kWidth, kHeight, 0, 0, 0);
    XMapWindow(*display, container);
    XSync(*display, False);
    Editor editor(container);
    ASSERT_NE(editor.backend, nullptr);
    ASSERT_TRUE(editor.Load());
    for (const Way& way : ways)
    {
      SCOPED_TRACE(way.name);
      const int before = PageFrames(editor);
      ASSERT_TRUE(PumpUntil(*editor.backend, [&] { return PageFrames(editor) > before; })) << "the page does not draw";
      editor.view.messages.clear();
      way.hide();
      XSync(*display, False);
      ASSERT_TRUE(PumpUntil(*editor.backend, [&] {
        return !editor.view.IsWebViewVisible() && editor.view.Heard("\"visibility\":\"hidden\"");
      }));
      const int hidden = PageFrames(editor);
      PumpUntil(
        *editor.backend, [] { return false; }, 500ms);
      EXPECT_EQ(PageFrames(editor), hidden) << "the hidden page still draws";
      way.show();
      XSync(*display, False);
      EXPECT_TRUE(PumpUntil(*editor.backend, [&] {
        return editor.view.IsWebViewVisible() && editor.view.Heard("\"visibility\":\"visible\"");
      }));
      EXPECT_TRUE(PumpUntil(*editor.backend, [&] { return PageFrames(editor) > hidden; })) << "the page stays paused";
    }
  }
  XDestroyWindow(*display, host);
}

// With a window manager the host's window gets the focus, not the page inside it, unless a
// click on the page takes it there.
TEST(EditorHelper, AClickGivesThePageTheKeyboardUnderAWindowManager)
{
  const pid_t manager = [] {
    char* argv[] = {const_cast<char*>("openbox"), nullptr};
    pid_t pid = -1;
    return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ) == 0 ? pid : -1;
  }();
  ASSERT_GT(manager, 0);
  std::this_thread::sleep_for(1s); // openbox takes over the screen
  XDisplay display;
  ASSERT_NE(*display, nullptr);
  const Window container = ondavel_e2e::MapTopLevelWindow(*display, 800, 600);
  {
    Editor editor(container);
    ASSERT_NE(editor.backend, nullptr);
    ASSERT_TRUE(editor.Load());
    ASSERT_TRUE(PumpUntil(*editor.backend, [&] { return ChildWindows(*display, container).size() == 1; }));
    // Click in the page, move the pointer away (keys would otherwise follow it), then type.
    int x = 0;
    int y = 0;
    Window unused = 0;
    XTranslateCoordinates(*display, container, DefaultRootWindow(*display), kWidth / 2, kHeight / 2, &x, &y, &unused);
    ondavel_e2e::FakeUserInput user;
    ASSERT_TRUE(user);
    user.Click(x, y);
    user.MoveTo(1900, 1060);
    user.Key(XK_q);
    EXPECT_TRUE(PumpUntil(
      *editor.backend, [&] { return editor.view.Heard("\"key\":\"q\""); }, 10s));
  }
  XDestroyWindow(*display, container);
  XSync(*display, False);
  kill(manager, SIGTERM);
  waitpid(manager, nullptr, 0);
}

TEST(EditorHelper, EndsWhenItsSocketCloses)
{
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 3);
  char* argv[] = {const_cast<char*>(ONDAVEL_EDITOR_HELPER), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(ends[1]);
  std::this_thread::sleep_for(500ms); // let it reach its main loop
  close(ends[0]);
  int status = -1;
  const Clock::time_point end = Clock::now() + 30s;
  while (waitpid(pid, &status, WNOHANG) == 0 && Clock::now() < end)
    std::this_thread::sleep_for(20ms);
  if (!WIFEXITED(status))
    kill(pid, SIGKILL);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(EditorHelper, AHelperThatDiesOrHangsIsReportedAndNothingWaitsForIt)
{
  for (const int signal : {SIGKILL, SIGSTOP})
  {
    SCOPED_TRACE(signal == SIGKILL ? "dies" : "hangs");
    iplug::RemoteHelperOptions options = Helper();
    options.pingInterval = 100ms;
    options.hangLimit = 5s; // well above a start-up on a busy machine
    Editor editor(0, options);
    ASSERT_NE(editor.backend, nullptr);
    ASSERT_TRUE(editor.Load());
    int gone = 0;
    editor.backend->SetGoneHandler([&] { ++gone; });
    const pid_t pid = editor.backend->HelperPid();
    editor.view.LoadHTML("<p>a load the helper never finishes</p>");
    kill(pid, signal);
    EXPECT_TRUE(PumpUntil(
      *editor.backend, [&] { return editor.backend->HelperGone(); }, 20s));
    EXPECT_EQ(gone, 1);
    EXPECT_TRUE(Exited(pid));
    // The view is no longer loading, and what follows is dropped without waiting.
    EXPECT_FALSE(editor.view.IsLoading());
    editor.view.EvaluateJavaScript("IPlugSendMsg({ late: true })");
    editor.backend->Pump();
    cocoa::SetPanelBackend(cocoa::MakeRemotePanelBackend());
    cocoa::OpenPanel panel;
    EXPECT_EQ(panel.RunModal(), cocoa::kModalResponseCancel);
    cocoa::SetPanelBackend(nullptr);
    EXPECT_EQ(gone, 1);
  }
}

// The title of a top-level window on the screen, or empty.
std::string WindowName(Display* display, Window window)
{
  char* name = nullptr;
  std::string text;
  if (XFetchName(display, window, &name) && name)
    text = name;
  if (name)
    XFree(name);
  return text;
}

TEST(EditorHelper, APanelLeftOpenKeepsTheHelperAnsweringAndIsDroppedWhenItDies)
{
  iplug::RemoteHelperOptions options = Helper();
  options.pingInterval = 100ms;
  options.hangLimit = 5s; // well above a panel's start-up on a busy machine
  Editor editor(0, options);
  ASSERT_NE(editor.backend, nullptr);
  ASSERT_TRUE(editor.Load());
  XDisplay display;
  ASSERT_NE(*display, nullptr);
  const pid_t pid = editor.backend->HelperPid();
  ASSERT_GT(pid, 0);
  cocoa::SetPanelBackend(cocoa::MakeRemotePanelBackend());
  int answers = 0;
  cocoa::OpenPanel panel;
  panel.BeginSheetModalForWindow(editor.backend, [&answers](std::vector<cocoa::URL>) { ++answers; });
  // The helper shows the panel, a window of its own, and answers the pings for twice the hang
  // limit while it stays open.
  const auto panelShown = [&] {
    for (const Window window : ChildWindows(*display, DefaultRootWindow(*display)))
      if (WindowName(*display, window) == "Open")
        return true;
    return false;
  };
  EXPECT_TRUE(PumpUntil(*editor.backend, panelShown));
  const Clock::time_point end = Clock::now() + 2 * options.hangLimit;
  PumpUntil(*editor.backend, [&] { return editor.backend->HelperGone() || Clock::now() > end; });
  EXPECT_FALSE(editor.backend->HelperGone());
  EXPECT_TRUE(panelShown());
  // It dies with the panel open: the request is dropped, and nothing waits for it.
  if (!editor.backend->HelperGone())
    kill(pid, SIGKILL);
  EXPECT_TRUE(PumpUntil(
    *editor.backend, [&] { return editor.backend->HelperGone(); }, 20s));
  EXPECT_EQ(answers, 0);
  cocoa::SetPanelBackend(nullptr);
}

} // namespace
