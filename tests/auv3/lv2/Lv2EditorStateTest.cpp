// The page's own state survives the editor as a host drives it, on a real display
// (with-own-display.sh) with the real page and editor helper: the page sets its state and a
// sample plays; the editor closes and opens again, the page reloads; after a panel change on
// each new page, the state the host saves still holds the page's state and the sample.
#include "tests/auv3/lv2/Lv2TestHost.h"

#include <gtest/gtest.h>

// After the test framework: Xlib's macros would break its names.
#include "tests/support/XWindowTree.h"

#include <X11/Xlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "instrument/Ondavel.h"
#include "kit/lv2/Lv2X11Ui.h"
#include "tests/instrument/PageFixture.h"

namespace
{
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kSampleName = "kept.wav";

class Lv2EditorState : public ::testing::Test
{
protected:
  void SetUp() override
  {
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    parent = ondavel_e2e::MapTopLevelWindow(display, 1328, 747);
    ASSERT_TRUE(instance.Valid());
  }

  void TearDown() override
  {
    ui.reset();
    if (display)
    {
      XDestroyWindow(display, parent);
      XCloseDisplay(display);
    }
  }

  void OpenEditor()
  {
    parentFeature = {LV2_UI__parent, reinterpret_cast<void*>(parent)};
    const LV2_Feature* features[] = {&parentFeature, nullptr};
    lv2::Plugin& plugin = instance.Plugin();
    const lv2::UiInstance shared{plugin.Controller(), &plug, plugin.FirstParamPort()};
    ui = lv2::X11Ui::Create(
      shared, ONDAVEL_EDITOR_HELPER, [](LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {}, nullptr,
      features);
    ASSERT_NE(ui, nullptr);
    ASSERT_TRUE(IdleUntil([&] { return plug.IsPageDrawn(); })) << "the page never drew";
  }

  // The host's idle calls every 20 ms until done() or the limit.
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

  std::string PageState() const
  {
    const WDL_MutexLock lock = plug.LockStateTexts();
    return plug.mUIStateText.Get();
  }

  // Clicks one of the page's panel buttons and waits until the page has sent its new state.
  void ClickAndWaitForState(const char* button)
  {
    const std::string before = PageState();
    plug.EvaluateJavaScript((std::string("document.getElementById('") + button + "').click();").c_str());
    ASSERT_TRUE(IdleUntil([&] { return PageState() != before; }, 20s)) << "no state after a click of " << button;
  }

  Display* display = nullptr;
  Window parent = 0;
  lv2_test::Instance instance{lv2_test::Where::kInProcess, 48000.0};
  Ondavel& plug = static_cast<Ondavel&>(instance.Plugin().Plug());
  LV2_Feature parentFeature{};
  std::unique_ptr<lv2::X11Ui> ui;
};

TEST_F(Lv2EditorState, AReopenedEditorAndAReloadedPageKeepThePageStateAndTheSample)
{
  const std::filesystem::path folder = ondavel_test::TestFolder() / "editor-state";
  std::filesystem::create_directories(folder);
  const std::string sample = ondavel_test::WriteFile(folder / kSampleName, ondavel_test::SineWavBytes());

  OpenEditor();
  plug.LoadCh2SampleFromUTF8Path(sample.c_str());
  // The page names the sample once it has loaded, and keeps the name in its state.
  ASSERT_TRUE(IdleUntil([&] { return PageState().find(kSampleName) != std::string::npos; }));
  ClickAndWaitForState("toggle-visuals");
  const std::string opened = PageState();

  struct Step
  {
    const char* what;
    std::function<void()> make;
  };
  const Step steps[] = {
    {"the editor closed and opened again",
     [&] {
       ui.reset();
       OpenEditor();
     }},
    {"the page reloaded",
     [&] {
       plug.EvaluateJavaScript("location.reload();");
       ASSERT_TRUE(IdleUntil([&] { return !plug.IsPageDrawn(); }, 20s));
       ASSERT_TRUE(IdleUntil([&] { return plug.IsPageDrawn(); })) << "the page never drew again";
     }},
  };
  for (const Step& step : steps)
  {
    SCOPED_TRACE(step.what);
    step.make();
    // A panel change and back: the new page sends its whole state twice.
    ClickAndWaitForState("toggle-controls");
    ClickAndWaitForState("toggle-controls");
    EXPECT_EQ(PageState(), opened) << "the new page started from its defaults";
  }

  // What the host saves.
  lv2_test::World& world = lv2_test::World::Get();
  LilvState* state =
    lilv_state_new_from_instance(world.plugin, instance.Lilv(), world.urids.MapFeature(), nullptr, nullptr, nullptr,
                                 nullptr, &lv2_test::Instance::GetPortValue, &instance, 0, instance.Features());
  ASSERT_NE(state, nullptr);
  char* text = lilv_state_to_string(world.world, world.urids.MapFeature(), world.urids.UnmapFeature(), state,
                                    "urn:ondavel:test-state", nullptr);
  lilv_state_free(state);
  lv2_test::Instance restored(lv2_test::Where::kInProcess, 48000.0);
  LilvState* loaded = lilv_state_new_from_string(world.world, world.urids.MapFeature(), text);
  lilv_free(text);
  ASSERT_NE(loaded, nullptr);
  lilv_state_restore(loaded, restored.Lilv(), &lv2_test::Instance::SetPortValue, &restored, 0, restored.Features());
  lilv_state_free(loaded);
  auto& restoredPlug = static_cast<Ondavel&>(restored.Plugin().Plug());
  EXPECT_EQ(std::string(restoredPlug.mUIStateText.Get()), opened);
  EXPECT_EQ(std::string(restoredPlug.mSamplePath.Get()), sample);
}

} // namespace
