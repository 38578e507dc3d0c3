// The view controller with the instrument: creating the audio unit, opening and closing the
// editor with the container view, and passing the container's real size changes on.
#include "auv3/OndavelAUContainerView.h"
#include "auv3/OndavelAUViewController.h"
#include "instrument/Ondavel.h"
#include "kit/auv3/AUv3MainQueue.h"
#include "tests/support/ScriptedEditorBackends.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <stdexcept>

namespace
{
using auv3::Rect;
using auv3::Size;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// The editor size the tests put in place after reading what the host's resize stored.
constexpr int kTaken = -1;

class ViewControllerTest : public ::testing::Test
{
protected:
  // Creates the audio unit and runs the work it queued.
  void Create()
  {
    ASSERT_NE(controller->CreateAudioUnitWithComponentDescription({}, nullptr), nullptr);
    auv3::MainQueue::Main().Drain();
  }

  void Show()
  {
    Container().AttachToWindow(&window);
    controller->ViewWillAppear();
  }

  OndavelAUContainerView& Container() { return static_cast<OndavelAUContainerView&>(*controller->GetView()); }
  Ondavel& Plug() { return static_cast<Ondavel&>(controller->AudioUnit()->Plug()); }

  // The size the last host resize stored as the editor size, if one came since the last call.
  std::optional<std::pair<int, int>> TakeHostResize()
  {
    Ondavel& plug = Plug();
    if (plug.GetEditorWidth() == kTaken)
      return std::nullopt;
    const std::pair<int, int> size{plug.GetEditorWidth(), plug.GetEditorHeight()};
    plug.SetEditorSize(kTaken, kTaken);
    return size;
  }

  test_support::ScriptedEditorBackends backends;
  auv3::ScriptedViewBackend* views = backends.views;
  iplug::ScriptedWebViewBackend*& webView = backends.webView;
  int window = 0;
  std::shared_ptr<OndavelAUViewController> controller = std::make_shared<OndavelAUViewController>();
};

using SizeTaken = std::optional<std::pair<int, int>>;

TEST_F(ViewControllerTest, ANewAudioUnitSizesTheViewAndTheEditorOpensWhenItIsShown)
{
  controller->GetView()->SetFrameSize({500, 300});
  Create();
  EXPECT_EQ(Container().Frame().size.width, 1328);
  EXPECT_EQ(Container().Frame().size.height, 747);
  EXPECT_EQ(Container().AutoresizingMask(), 18u);
  EXPECT_EQ(controller->PlugView(), nullptr);

  Show();
  ASSERT_NE(controller->PlugView(), nullptr);
  EXPECT_EQ(controller->PlugView()->Superview(), &Container());
  EXPECT_EQ(controller->PlugView()->AutoresizingMask(), 18u);
  EXPECT_NE(webView, nullptr);
  EXPECT_EQ(TakeHostResize(), SizeTaken({1328, 747}));

  // The editor follows the container by autoresizing and by the host's resize.
  Container().SetFrameSize({1000, 600});
  EXPECT_EQ(TakeHostResize(), SizeTaken({1000, 600}));
  EXPECT_EQ(controller->AudioUnit()->Width(), kTaken);
  EXPECT_EQ(controller->PlugView()->Frame().size.width, 1000);
  EXPECT_EQ(controller->PlugView()->Frame().size.height, 600);
  EXPECT_EQ(webView->width, 1000);
  EXPECT_EQ(controller->PreferredContentSize().width, 1328);
  EXPECT_EQ(controller->PreferredContentSize().height, 747);

  // Shown a second time, nothing more opens.
  const auv3::View* editor = controller->PlugView().get();
  controller->ViewWillAppear();
  EXPECT_EQ(controller->PlugView().get(), editor);
  EXPECT_EQ(views->parentsMade, 1);
}

TEST_F(ViewControllerTest, OnlyRealPositiveChangesOfTheSizeReachTheAudioUnit)
{
  Create();
  Show();
  TakeHostResize();

  Container().SetFrameSize({1000, 600});
  Container().SetFrameSize({1000, 600});
  Container().SetFrame({{0, 0}, {1000, 600}});
  EXPECT_EQ(TakeHostResize(), SizeTaken({1000, 600}));
  EXPECT_EQ(TakeHostResize(), std::nullopt);

  // Moving reports nothing.
  Container().SetFrame({{40, 30}, {1000, 600}});
  EXPECT_EQ(TakeHostResize(), std::nullopt);

  // Sizes no editor can take are dropped and the last size stays.
  const Size dropped[] = {{0, 0},       {-10, 600},          {1000, -1},  {kNaN, 600},
                          {1000, kNaN}, {2147483648.0, 600}, {kInf, 600}, {1000, kInf}};
  for (const Size& size : dropped)
  {
    Container().SetFrameSize(size);
    EXPECT_EQ(TakeHostResize(), std::nullopt) << size.width << " x " << size.height;
    EXPECT_EQ(controller->LastSize().width, 1000);
    EXPECT_EQ(controller->LastSize().height, 600);
  }

  // Fractions go on as they are, and the audio unit cuts them.
  Container().SetFrameSize({1000.7, 600.2});
  EXPECT_EQ(TakeHostResize(), SizeTaken({1000, 600}));
  EXPECT_EQ(controller->LastSize().width, 1000.7);
  Container().SetFrameSize({1000.9, 600.2});
  EXPECT_EQ(TakeHostResize(), SizeTaken({1000, 600}));
}

TEST_F(ViewControllerTest, DisappearingClosesTheEditorAndShowingAgainReportsTheSameSize)
{
  Create();
  Show();
  Container().SetFrameSize({1000, 600});
  TakeHostResize();

  controller->ViewDidDisappear();
  EXPECT_EQ(controller->PlugView(), nullptr);
  EXPECT_TRUE(Container().Subviews().empty());
  EXPECT_FALSE(Plug().HasWebView());
  EXPECT_TRUE(views->liveEditors.empty());
  Container().SetFrameSize({900, 500});
  EXPECT_EQ(TakeHostResize(), std::nullopt);
  Container().SetFrameSize({1000, 600});

  controller->ViewWillAppear();
  ASSERT_NE(controller->PlugView(), nullptr);
  EXPECT_TRUE(Plug().HasWebView());
  EXPECT_EQ(TakeHostResize(), SizeTaken({1000, 600}));
  EXPECT_EQ(Container().Subviews().size(), 1u);
}

TEST_F(ViewControllerTest, TheEditorOpensOnceBothTheAudioUnitAndTheShownViewExist)
{
  // Shown before the audio unit exists: nothing opens until its queued work runs.
  Show();
  Container().SetFrameSize({1000, 600});
  EXPECT_EQ(controller->PlugView(), nullptr);
  ASSERT_NE(controller->CreateAudioUnitWithComponentDescription({}, nullptr), nullptr);
  EXPECT_EQ(controller->PlugView(), nullptr);
  auv3::MainQueue::Main().Drain();
  ASSERT_NE(controller->PlugView(), nullptr);
  // In a window already, the view keeps the size the host gave it, and the editor takes it.
  EXPECT_EQ(Container().Frame().size.width, 1000);
  EXPECT_EQ(TakeHostResize(), SizeTaken({1000, 600}));
  EXPECT_EQ(controller->PreferredContentSize().width, 1328);
}

TEST_F(ViewControllerTest, TheQueuedCreationWorkKeepsTheControllerUntilItHasRun)
{
  std::weak_ptr<OndavelAUViewController> weak = controller;
  ASSERT_NE(controller->CreateAudioUnitWithComponentDescription({}, nullptr), nullptr);
  controller.reset();
  EXPECT_FALSE(weak.expired());
  auv3::MainQueue::Main().Drain();
  EXPECT_TRUE(weak.expired());
}

TEST_F(ViewControllerTest, TheContainerDoesNotKeepTheControllerAndItsLaterReportsReachNobody)
{
  Create();
  Show();
  std::weak_ptr<OndavelAUViewController> weak = controller;
  const std::shared_ptr<auv3::View> container = controller->GetView();
  controller.reset();
  EXPECT_TRUE(weak.expired());
  // The editor was not closed, but its native view went with the audio unit.
  EXPECT_TRUE(views->liveEditors.empty());
  container->SetFrameSize({700, 400});
}

TEST_F(ViewControllerTest, AFailedCreationReturnsTheErrorAndNoEditorEverOpens)
{
  auv3::SetPlugFactory([](const iplug::InstanceInfo&) -> iplug::IPlugAPIBase* { throw std::runtime_error("no room"); });
  auv3::Error error;
  EXPECT_EQ(controller->CreateAudioUnitWithComponentDescription({}, &error), nullptr);
  EXPECT_EQ(error.message, "no room");
  EXPECT_EQ(controller->AudioUnit(), nullptr);
  EXPECT_TRUE(auv3::MainQueue::Main().IsEmpty());

  Show();
  Container().SetFrameSize({1000, 600});
  EXPECT_EQ(controller->PlugView(), nullptr);
  EXPECT_EQ(controller->LastSize().width, 0);
  controller->ViewDidDisappear();
  EXPECT_EQ(views->parentsMade, 0);
}

TEST_F(ViewControllerTest, AnEditorThatCannotOpenIsTriedAgainWhenTheViewAppears)
{
  Create();
  views->failEditorParent = true;
  Show();
  EXPECT_EQ(controller->PlugView(), nullptr);
  EXPECT_TRUE(Container().Subviews().empty());
  TakeHostResize();
  Container().SetFrameSize({1000, 600});
  EXPECT_EQ(TakeHostResize(), std::nullopt);

  views->failEditorParent = false;
  controller->ViewWillAppear();
  ASSERT_NE(controller->PlugView(), nullptr);
  EXPECT_EQ(TakeHostResize(), SizeTaken({1000, 600}));
}
} // namespace
