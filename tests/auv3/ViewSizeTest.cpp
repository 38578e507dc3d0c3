// The instrument's audio unit filters the host's view sizes, and the instrument answers the
// size questions, fits its editor to the host's view and constrains the editor's size.
#include "auv3/OndavelAUViewController.h"
#include "auv3/OndavelAudioUnit.h"
#include "instrument/Ondavel.h"
#include "kit/auv3/AUv3MainQueue.h"
#include "tests/support/ScriptedEditorBackends.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using auv3::AUAudioUnitViewConfiguration;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::shared_ptr<OndavelAudioUnit> MakeUnit()
{
  return auv3::IPlugAUAudioUnit::InitWithComponentDescription<OndavelAudioUnit>({}, nullptr);
}

TEST(OndavelAudioUnit, AnswersThePositionsOfTheSoundSizesOnly)
{
  struct Case
  {
    const char* name;
    std::vector<AUAudioUnitViewConfiguration> offered;
    auv3::IndexSet expected;
  };
  const Case cases[] = {
    {"any size", {{0, 0}}, {0}},
    {"negative zero", {{-0.0, 0}}, {0}},
    {"zero width", {{0, 500}}, {}},
    {"zero height", {{500, 0}}, {}},
    {"below one", {{0.5, 600}}, {}},
    {"cut to one", {{1.9, 1.9}}, {0}},
    {"largest int", {{2147483647.0, 10}}, {0}},
    {"above int", {{2147483648.0, 10}}, {}},
    {"NaN width", {{kNaN, 10}}, {}},
    {"NaN height", {{10, kNaN}}, {}},
    {"infinite width", {{kInf, 10}}, {}},
    {"infinite height", {{10, kInf}}, {}},
    {"mixed", {{800, 600}, {0, 0}, {-5, 10}, {800, 600}}, {0, 1, 3}},
    {"empty", {}, {}},
  };
  const std::shared_ptr<OndavelAudioUnit> unit = MakeUnit();
  for (const Case& c : cases)
  {
    auv3::ViewConfigurationArray offered;
    for (const AUAudioUnitViewConfiguration& configuration : c.offered)
      offered.push_back(&configuration);
    EXPECT_EQ(unit->SupportedViewConfigurations(offered), c.expected) << c.name;
  }
  EXPECT_EQ(unit->SupportedViewConfigurations({nullptr}).Count(), 0u);
}

TEST(OndavelAudioUnit, PassesOnlyASoundChoiceOnWhichChangesNothing)
{
  const std::shared_ptr<OndavelAudioUnit> unit = MakeUnit();
  const AUAudioUnitViewConfiguration nanWidth{kNaN, 100}, editorSize{1328, 747}, other{900, 500};
  unit->SelectViewConfiguration(&nanWidth);
  unit->SelectViewConfiguration(nullptr);
  EXPECT_TRUE(auv3::MainQueue::Main().IsEmpty());

  unit->SelectViewConfiguration(&editorSize);
  unit->SelectViewConfiguration(&other);
  EXPECT_EQ(auv3::MainQueue::Main().Drain(), 2);
  EXPECT_EQ(unit->Width(), 1328);
  EXPECT_EQ(unit->Height(), 747);
}

TEST(Ondavel, SupportsSizesOfAtLeastOneAndTheAnySize)
{
  const std::shared_ptr<OndavelAudioUnit> unit = MakeUnit();
  iplug::IPlugAUv3& plug = unit->Plug();
  const std::tuple<int, int, bool> cases[] = {
    {0, 0, true}, {1, 1, true}, {0, 5, false}, {5, 0, false}, {-1, -1, false}, {-3, 3, false}, {1, 0, false},
  };
  for (const auto& [width, height, supported] : cases)
    EXPECT_EQ(plug.OnHostRequestingSupportedViewConfiguration(width, height), supported) << width << " x " << height;
}

TEST(Ondavel, ConstrainsTheEditorToItsProportionWithinTheWidthRange)
{
  struct Case
  {
    int width, height, expectedWidth, expectedHeight;
    bool unchanged;
  };
  const Case cases[] = {
    {1328, 747, 1328, 747, true},   {1328, 800, 1328, 747, false}, {500, 300, 960, 540, false},
    {4000, 100, 1920, 1080, false}, {968, 545, 968, 545, true},    {968, 544, 968, 545, false},
    {961, 541, 961, 541, true},     {1000, 563, 1000, 563, true},  {1920, 1080, 1920, 1080, true},
  };
  const std::shared_ptr<OndavelAudioUnit> unit = MakeUnit();
  const iplug::IPlugAUv3& plug = unit->Plug();
  for (const Case& c : cases)
  {
    int width = c.width;
    int height = c.height;
    EXPECT_EQ(plug.ConstrainEditorResize(width, height), c.unchanged) << c.width << " x " << c.height;
    EXPECT_EQ(width, c.expectedWidth) << c.width << " x " << c.height;
    EXPECT_EQ(height, c.expectedHeight) << c.width << " x " << c.height;
  }
}

TEST(Ondavel, FitsTheEditorViewAndTheWebViewToTheHostsViewThenKeepsTheSize)
{
  test_support::ScriptedEditorBackends backends;
  const std::shared_ptr<OndavelAudioUnit> unit = MakeUnit();
  auto container = std::make_shared<auv3::View>(auv3::Rect{{}, {1328, 747}});
  const std::shared_ptr<auv3::View> editor = unit->OpenWindow(container);
  ASSERT_NE(editor, nullptr);
  iplug::ScriptedWebViewBackend* webView = backends.webView;
  ASSERT_NE(webView, nullptr);

  unit->Plug().OnParentWindowResize(900, 500);
  EXPECT_EQ(editor->Frame().origin.x, 0);
  EXPECT_EQ(editor->Frame().origin.y, 0);
  EXPECT_EQ(editor->Frame().size.width, 900);
  EXPECT_EQ(editor->Frame().size.height, 500);
  EXPECT_EQ(webView->width, 900);
  EXPECT_EQ(webView->height, 500);
  EXPECT_EQ(unit->Width(), 900);
  EXPECT_EQ(unit->Height(), 500);

  unit->CloseWindow();
}
} // namespace
