// The audio unit: making the plug-in object, the view-size questions and choice, the editor's
// window and the host's resizes, on a small plug-in and the scripted backends.
#include "AuTestPlug.h"

#include "kit/auv3/AUv3MainQueue.h"
#include "kit/auv3/IPlugAUAudioUnit.h"
#include "tests/support/ScriptedEditorBackends.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace
{
using auv3::AUAudioUnitViewConfiguration;
using auv3::IPlugAUAudioUnit;
using kittest::AuTestPlug;
using SizePairs = std::vector<std::pair<int, int>>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class AudioUnitTest : public ::testing::Test
{
protected:
  std::shared_ptr<IPlugAUAudioUnit> Make(auv3::Error* error = nullptr)
  {
    return IPlugAUAudioUnit::InitWithComponentDescription<IPlugAUAudioUnit>({}, error);
  }

  AuTestPlug& Plug() { return static_cast<AuTestPlug&>(unit->Plug()); }

  test_support::ScriptedEditorBackends backends;
  auv3::ScriptedViewBackend* views = backends.views;
  iplug::ScriptedWebViewBackend*& webView = backends.webView;
  std::shared_ptr<IPlugAUAudioUnit> unit = Make();
};

TEST_F(AudioUnitTest, ANewUnitHasAppliedTheParametersAndStartedTheIdleTimer)
{
  EXPECT_EQ(Plug().mParamChanges, (std::vector<int>{0, 1}));
  EXPECT_NE(Plug().GetTimer(), nullptr);
  EXPECT_EQ(unit->Width(), 1328);
  EXPECT_EQ(unit->Height(), 747);
}

TEST_F(AudioUnitTest, AFactoryThatGivesNoAudioUnitPlugInFailsWithAnError)
{
  struct NotAnAudioUnit : iplug::IPlugAPIBase
  {
    NotAnAudioUnit()
      : IPlugAPIBase(iplug::Config{})
    {
    }
  };
  const std::pair<const char*, auv3::PlugFactory> factories[] = {
    {"nothing", [](const iplug::InstanceInfo&) -> iplug::IPlugAPIBase* { return nullptr; }},
    {"throws", [](const iplug::InstanceInfo&) -> iplug::IPlugAPIBase* { throw std::runtime_error("no memory"); }},
    {"wrong kind", [](const iplug::InstanceInfo&) -> iplug::IPlugAPIBase* { return new NotAnAudioUnit(); }},
  };
  for (const auto& [name, factory] : factories)
  {
    auv3::SetPlugFactory(factory);
    auv3::Error error;
    EXPECT_EQ(Make(&error), nullptr) << name;
    EXPECT_EQ(error.code, auv3::kAudioUnitErrFailedInitialization) << name;
    EXPECT_FALSE(error.message.empty()) << name;
    EXPECT_EQ(Make(nullptr), nullptr) << name;
  }
}

TEST_F(AudioUnitTest, SupportedSizesAreCutTowardZeroAndAnsweredAtTheirFirstPosition)
{
  const AUAudioUnitViewConfiguration cut{1.9, 600.99}, negative{-2.5, -0.5}, refused{5000, 10}, nanWidth{kNaN, 10},
    huge{3e9, 10}, infinite{10, kInf}, largest{2147483647.0, 2147483647.9};
  Plug().mMaxSupportedWidth = 4000;
  const auv3::IndexSet answer = unit->SupportedViewConfigurations(
    {&cut, nullptr, &negative, &refused, &nanWidth, &huge, &infinite, &largest, &cut});

  // No int holds NaN, infinity or 3e9: the plug-in is not asked about them.
  EXPECT_EQ(Plug().mAsked, (SizePairs{{1, 600}, {-2, 0}, {5000, 10}, {2147483647, 2147483647}, {1, 600}}));
  // The plug-in refuses widths above 4000; the same configuration twice is found at its first
  // position.
  EXPECT_EQ(answer, (auv3::IndexSet{0, 2}));
  EXPECT_EQ(unit->SupportedViewConfigurations({}).Count(), 0u);
}

TEST_F(AudioUnitTest, AChosenSizeReachesThePlugInOnTheMainQueueWhileTheUnitExists)
{
  const AUAudioUnitViewConfiguration chosen{1328.9, 747.2}, nanWidth{kNaN, 100};
  unit->SelectViewConfiguration(&chosen);
  unit->SelectViewConfiguration(&nanWidth);
  unit->SelectViewConfiguration(nullptr);
  EXPECT_TRUE(Plug().mSelected.empty());
  EXPECT_EQ(auv3::MainQueue::Main().Drain(), 1);
  EXPECT_EQ(Plug().mSelected, (SizePairs{{1328, 747}}));

  unit->SelectViewConfiguration(&chosen);
  unit.reset();
  EXPECT_EQ(auv3::MainQueue::Main().Drain(), 1);
}

TEST_F(AudioUnitTest, TheEditorOpensInAViewOfItsOwnThatFollowsTheHostsSize)
{
  auto parent = std::make_shared<auv3::View>(auv3::Rect{{}, {800, 400}});
  const std::shared_ptr<auv3::View> editor = unit->OpenWindow(parent);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->Superview(), parent.get());
  EXPECT_EQ(editor->Frame().size.width, 1328);
  EXPECT_EQ(editor->Frame().size.height, 747);
  EXPECT_EQ(views->liveEditors, std::vector<auv3::View*>{editor.get()});
  ASSERT_NE(webView, nullptr);
  EXPECT_TRUE(Plug().HasWebView());

  unit->HostResized({900.7, 500.2});
  EXPECT_EQ(Plug().mParentResizes, (SizePairs{{900, 500}}));
  EXPECT_EQ(editor->Frame().origin.x, 0);
  EXPECT_EQ(editor->Frame().size.width, 900);
  EXPECT_EQ(editor->Frame().size.height, 500);
  EXPECT_EQ(webView->width, 900);
  EXPECT_EQ(webView->height, 500);

  unit->CloseWindow();
  EXPECT_FALSE(Plug().HasWebView());
  EXPECT_EQ(Plug().GetEditorView(), nullptr);
  EXPECT_TRUE(views->liveEditors.empty());
  // The caller takes the editor view out.
  EXPECT_EQ(editor->Superview(), parent.get());
}

TEST_F(AudioUnitTest, AnEditorThatCannotOpenLeavesNothingBehind)
{
  auto parent = std::make_shared<auv3::View>();
  views->failEditorParent = true;
  EXPECT_EQ(unit->OpenWindow(parent), nullptr);
  EXPECT_EQ(webView, nullptr);

  views->failEditorParent = false;
  iplug::SetWebViewBackendFactory(nullptr);
  EXPECT_EQ(unit->OpenWindow(parent), nullptr);
  EXPECT_EQ(views->parentsMade, views->parentsReleased);

  EXPECT_TRUE(parent->Subviews().empty());
  EXPECT_EQ(Plug().GetEditorView(), nullptr);
  EXPECT_EQ(unit->OpenWindow(nullptr), nullptr);
}

TEST_F(AudioUnitTest, AHostResizeReachesThePlugInOnlyWhenItAllowsItAndAnIntHoldsTheSize)
{
  unit->HostResized({kInf, 500});
  unit->HostResized({2147483648.0, 500});
  unit->HostResized({kNaN, 500});
  unit->HostResized({-3.5, 0.5});
  EXPECT_EQ(Plug().mParentResizes, (SizePairs{{-3, 0}}));

  auv3::SetPlugFactory([](const iplug::InstanceInfo&) { return new AuTestPlug(false); });
  unit = Make();
  unit->HostResized({900, 500});
  EXPECT_TRUE(Plug().mParentResizes.empty());
}
} // namespace
