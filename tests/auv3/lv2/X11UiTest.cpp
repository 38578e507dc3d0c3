// The instrument's LV2 editor on a real display (with-own-display.sh), with its real page and
// editor helper, driven as a host drives it: the page shows inside the host's window and
// follows the sizes the host gives, down to the smallest, which the container and the helper's
// window tell an embedding toolkit as their size hints; the page's gestures reach the host as port writes framed
// by touch; a host's value reaches the page once; a helper that dies leaves a notice and the
// next editor starts a new one; the editor opens and closes again and again without leaving a
// helper, a descriptor or an X error behind, also after the host destroyed its window first.
#include "auv3/OndavelAUViewController.h"
#include "instrument/OndavelParams.h"
#include "kit/auv3/AUv3MainQueue.h"
#include "kit/iplug/PolledTimer.h"
#include "kit/lv2/Lv2X11Ui.h"
#include "kit/webview/RemoteWebViewBackend.h"

#include <gtest/gtest.h>

// After the test framework: Xlib's macros would break its names.
#include "tests/support/XWindowTree.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Two audio outputs and the MIDI input come before the parameters' ports.
constexpr int kFirstParamPort = 3;
constexpr size_t kDrawnColours = 16;

int gHostErrors = 0;

struct HostCalls
{
  std::vector<std::string> calls;

  static void Write(LV2UI_Controller host, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
  {
    auto* self = static_cast<HostCalls*>(host);
    if (size == sizeof(float) && format == 0)
      self->calls.push_back("write " + std::to_string(port) + " " + std::to_string(*static_cast<const float*>(buffer)));
  }
  static void Touch(LV2UI_Feature_Handle host, uint32_t port, bool grabbed)
  {
    static_cast<HostCalls*>(host)->calls.push_back("touch " + std::to_string(port) + (grabbed ? " on" : " off"));
  }
};

class X11UiTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    iplug::Timer::SetFactory(iplug::MakePolledTimerFactory());
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XSetErrorHandler([](Display*, XErrorEvent*) {
      ++gHostErrors;
      return 0;
    });
    gHostErrors = 0;
    parent = ondavel_e2e::MapTopLevelWindow(display, 1328, 747, 0xffffff);
    controller = std::make_shared<OndavelAUViewController>();
    ASSERT_NE(controller->CreateAudioUnitWithComponentDescription({}, nullptr), nullptr);
  }

  void TearDown() override
  {
    ui.reset();
    controller.reset();
    auv3::MainQueue::Main().Drain();
    XSync(display, False);
    XSetErrorHandler(nullptr);
    XCloseDisplay(display);
    iplug::Timer::SetFactory(nullptr);
  }

  void Open()
  {
    touch = {&host, HostCalls::Touch};
    parentFeature = {LV2_UI__parent, reinterpret_cast<void*>(parent)};
    touchFeature = {LV2_UI__touch, &touch};
    const LV2_Feature* features[] = {&parentFeature, &touchFeature, nullptr};
    lv2::UiInstance instance{controller, &controller->AudioUnit()->Plug(), kFirstParamPort};
    ui = lv2::X11Ui::Create(instance, ONDAVEL_EDITOR_HELPER, HostCalls::Write, &host, features);
    ASSERT_NE(ui, nullptr);
  }

  Window Container() const { return static_cast<Window>(reinterpret_cast<uintptr_t>(ui->Widget())); }

  // The editor view's window in the container, and the helper's window in that.
  Window EditorWindow() const { return OnlyChild(Container()); }
  Window HelperWindow() const { return EditorWindow() ? OnlyChild(EditorWindow()) : 0; }
  iplug::RemoteWebViewBackend* Helper() const { return iplug::RemoteWebViewBackend::WithParentWindow(EditorWindow()); }

  Window OnlyChild(Window window) const { return ondavel_e2e::OnlyChildWindow(display, window); }

  // Runs the host's idle calls every 20 ms until done() or the limit.
  bool IdleUntil(const std::function<bool()>& done, std::chrono::seconds limit = 60s)
  {
    const Clock::time_point end = Clock::now() + limit;
    while (!done())
    {
      if (Clock::now() > end)
        return false;
      ui->Idle();
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }

  // The smallest and largest sizes in a window's size hints; 0 where a hint is missing.
  std::vector<int> SizeLimitsOf(Window window) const
  {
    XSizeHints hints{};
    long supplied = 0;
    if (!XGetWMNormalHints(display, window, &hints, &supplied))
      return {};
    const bool min = (hints.flags & PMinSize) != 0;
    const bool max = (hints.flags & PMaxSize) != 0;
    return {min ? hints.min_width : 0, min ? hints.min_height : 0, max ? hints.max_width : 0,
            max ? hints.max_height : 0};
  }

  std::pair<int, int> SizeOf(Window window) const
  {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    return {attributes.width, attributes.height};
  }

  size_t Colours(Window window) const
  {
    const auto [width, height] = SizeOf(window);
    XImage* image = width > 0 ? XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap) : nullptr;
    if (!image)
      return 0;
    std::set<unsigned long> colours;
    for (int y = 0; y < height; y += 2)
      for (int x = 0; x < width; x += 2)
        colours.insert(XGetPixel(image, x, y));
    XDestroyImage(image);
    return colours.size();
  }

  bool PageShown() const { return HelperWindow() != 0 && Colours(Container()) >= kDrawnColours; }

  Display* display = nullptr;
  Window parent = 0;
  std::shared_ptr<OndavelAUViewController> controller;
  HostCalls host;
  LV2UI_Touch touch{};
  LV2_Feature parentFeature{};
  LV2_Feature touchFeature{};
  std::unique_ptr<lv2::X11Ui> ui;
};

TEST_F(X11UiTest, ThePageShowsInTheHostsWindowAndFollowsItsSizes)
{
  Open();
  ASSERT_TRUE(IdleUntil([&] { return PageShown(); })) << "the page stays blank";
  EXPECT_EQ(SizeOf(HelperWindow()), std::make_pair(1328, 747));
  // An embedding toolkit resizes the container; a host with ui:resize calls it.
  XResizeWindow(display, Container(), 900, 600);
  XSync(display, False);
  EXPECT_TRUE(IdleUntil([&] { return SizeOf(HelperWindow()) == std::make_pair(900, 600); }, 20s));
  EXPECT_EQ(controller->LastSize().width, 900.);
  const auto* resize = static_cast<const LV2UI_Resize*>(lv2::X11Ui::ExtensionData(LV2_UI__resize));
  ASSERT_NE(resize, nullptr);
  EXPECT_EQ(resize->ui_resize(ui.get(), 1000, 650), 0);
  EXPECT_TRUE(IdleUntil([&] { return SizeOf(HelperWindow()) == std::make_pair(1000, 650); }, 20s));

  // The editor's limits, not its size of the moment, bound what a toolkit may give it.
  const std::vector<int> limits{442, 249, 3984, 2241};
  EXPECT_EQ(SizeLimitsOf(Container()), limits);
  EXPECT_EQ(SizeLimitsOf(HelperWindow()), limits);
  XResizeWindow(display, Container(), 442, 249);
  XSync(display, False);
  EXPECT_TRUE(IdleUntil([&] { return SizeOf(HelperWindow()) == std::make_pair(442, 249); }, 20s));
  EXPECT_EQ(SizeLimitsOf(HelperWindow()), limits);
  EXPECT_EQ(gHostErrors, 0);
}

TEST_F(X11UiTest, ThePagesGesturesReachTheHostAndTheHostsValuesThePageOnce)
{
  Open();
  iplug::IPlugAUv3& plug = controller->AudioUnit()->Plug();
  auto& webView = dynamic_cast<iplug::IWebView&>(plug);
  // Scripts sent while the page still loads are dropped: wait for its first whole frame.
  ASSERT_TRUE(IdleUntil([&] { return PageShown() && webView.IsPageDrawn(); }));
  const int port = kFirstParamPort + kFilterCutoff;
  const iplug::IParam& cutoff = *plug.GetParam(kFilterCutoff);
  webView.EvaluateJavaScript(("IPlugSendMsg({ msg: 'BPCFUI', paramIdx: " + std::to_string(kFilterCutoff) +
                              " });"
                              "IPlugSendMsg({ msg: 'SPVFUI', paramIdx: " +
                              std::to_string(kFilterCutoff) +
                              ", value: 0.5 });"
                              "IPlugSendMsg({ msg: 'EPCFUI', paramIdx: " +
                              std::to_string(kFilterCutoff) + " });")
                               .c_str());
  ASSERT_TRUE(IdleUntil([&] { return host.calls.size() >= 3; }, 20s));
  EXPECT_EQ(host.calls, (std::vector<std::string>{"touch " + std::to_string(port) + " on",
                                                  "write " + std::to_string(port) + " " +
                                                    std::to_string(static_cast<float>(cutoff.FromNormalized(0.5))),
                                                  "touch " + std::to_string(port) + " off"}));

  // The host echoes the page's own value, then sends one of its own, twice.
  auto pageUpdates = [&] {
    int updates = 0;
    plug.GetPageEventQueue().Drain([&](int, double) { ++updates; }, [](const iplug::IMidiMsg&) {});
    return updates;
  };
  pageUpdates();
  const float echoed = static_cast<float>(cutoff.Value());
  ui->PortEvent(port, sizeof echoed, 0, &echoed);
  EXPECT_EQ(pageUpdates(), 0);
  const float hosts = static_cast<float>(cutoff.FromNormalized(0.25));
  ui->PortEvent(port, sizeof hosts, 0, &hosts);
  ui->PortEvent(port, sizeof hosts, 0, &hosts);
  EXPECT_EQ(pageUpdates(), 1);
}

TEST_F(X11UiTest, AHelperThatDiesLeavesANoticeAndTheNextEditorStartsANewOne)
{
  Open();
  ASSERT_TRUE(IdleUntil([&] { return PageShown(); }));
  const pid_t first = Helper()->HelperPid();
  kill(first, SIGKILL);
  ASSERT_TRUE(IdleUntil([&] { return !ui->Notice().empty(); }, 20s));
  EXPECT_TRUE(IdleUntil([&] { return Colours(EditorWindow()) >= 2; }, 10s)) << "no notice drawn";
  ui.reset();
  Open();
  ASSERT_TRUE(IdleUntil([&] { return PageShown(); }));
  EXPECT_NE(Helper()->HelperPid(), first);
}

size_t OpenDescriptors() { return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}); }

TEST_F(X11UiTest, OpensAndClosesTwentyTimesLeavingNothingBehind)
{
  Open();
  ASSERT_TRUE(IdleUntil([&] { return PageShown(); }));
  ui.reset();
  const size_t descriptors = OpenDescriptors();
  for (int round = 0; round < 20; ++round)
  {
    SCOPED_TRACE(round);
    Open();
    ASSERT_TRUE(IdleUntil([&] { return Helper() && Helper()->HelperPid() > 0; }));
    const pid_t helper = Helper()->HelperPid();
    if (round % 5 == 4)
    {
      ASSERT_TRUE(IdleUntil([&] { return PageShown(); }));
    }
    // The last round: the host destroys its window before the editor's cleanup.
    if (round == 19)
    {
      XDestroyWindow(display, parent);
      XSync(display, False);
    }
    ui.reset();
    EXPECT_TRUE(kill(helper, 0) != 0 && errno == ESRCH) << "helper " << helper << " left behind";
  }
  EXPECT_EQ(OpenDescriptors(), descriptors);
  EXPECT_EQ(gHostErrors, 0);
}

} // namespace
