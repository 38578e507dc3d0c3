// The idle tick: events queued for the page off the main thread go out first (parameters in
// index order, then MIDI oldest first), then OnIdle runs.
#include "kit/iplug/IPlugAPIBase.h"
#include "kit/webview/ScriptedWebViewBackend.h"

#include <gtest/gtest.h>

namespace ondavel_test
{
namespace
{

class IdlePlug final : public iplug::IPlugAPIBase
{
public:
  static iplug::Config MakeConfig()
  {
    iplug::Config config;
    config.nParams = 3;
    return config;
  }

  IdlePlug()
    : IPlugAPIBase(MakeConfig())
  {
    for (int i = 0; i < NParams(); ++i)
      GetParam(i)->InitDouble("P", 0., 0., 1., 0.001);
    mEditorInitFunc = [this] { LoadFile("index.html"); };
  }
  void OnIdle() override { EvaluateJavaScript("OnIdleRan()"); }
};

TEST(IdleTimer, QueuedPageEventsGoOutBeforeOnIdle)
{
  iplug::ScriptedWebViewBackend* view = nullptr;
  iplug::SetWebViewBackendFactory(iplug::MakeScriptedWebViewBackendFactory(&view));
  IdlePlug plug;
  plug.OpenWindow(nullptr);
  ASSERT_NE(view, nullptr);
  view->FinishLoad();
  view->scripts.clear();
  plug.CreateTimer();
  auto* timer = dynamic_cast<iplug::ManualTimer*>(plug.GetTimer());
  ASSERT_NE(timer, nullptr);

  iplug::PageEventQueue& events = plug.GetPageEventQueue();
  events.PostMidiMsg({0, 0x90, 60, 100});
  events.PostParameterValue(2, 0.75);
  events.PostParameterValue(0, 0.1);
  events.PostParameterValue(0, 0.2); // only the latest value of a parameter goes out
  events.PostParameterValue(7, 0.5); // no such parameter
  events.PostMidiMsg({0, 0x80, 60, 0});
  timer->Fire();
  EXPECT_EQ(view->scripts, (std::vector<std::string>{"SPVFD(0, 0.200000)", "SPVFD(2, 0.750000)", "SMMFD(144, 60, 100)",
                                                     "SMMFD(128, 60, 0)", "OnIdleRan()"}));

  view->scripts.clear();
  timer->Fire();
  EXPECT_EQ(view->scripts, std::vector<std::string>{"OnIdleRan()"});
  plug.CloseWindow();
  iplug::SetWebViewBackendFactory(nullptr);
}

TEST(IdleTimer, TheMidiQueueRefusesWhatDoesNotFit)
{
  iplug::PageEventQueue events(0);
  for (std::size_t i = 0; i < iplug::PageEventQueue::kMaxMidiMsgs; ++i)
    ASSERT_TRUE(events.PostMidiMsg({}));
  EXPECT_FALSE(events.PostMidiMsg({}));
  std::size_t drained = 0;
  events.Drain([](int, double) {}, [&](const iplug::IMidiMsg&) { ++drained; });
  EXPECT_EQ(drained, iplug::PageEventQueue::kMaxMidiMsgs);
}

} // namespace
} // namespace ondavel_test
