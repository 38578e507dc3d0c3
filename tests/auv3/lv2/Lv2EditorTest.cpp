// The bundle's editor, found and loaded through lilv as a host does and shown in an X window
// of the test's own on a real display (with-own-display.sh): it opens and closes twenty times
// beside one instance and with a new instance each time, and leaves no helper process, open
// descriptor or window behind.
#include "tests/auv3/lv2/Lv2TestHost.h"

#include <gtest/gtest.h>

// After the test framework: Xlib's macros would break its names.
#include "tests/support/XWindowTree.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <X11/Xlib.h>

#include <chrono>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 20;

// The bundle's editor descriptor, from the binary lilv names for the plug-in's UI.
const LV2UI_Descriptor* EditorDescriptor(std::string& uiURI)
{
  lv2_test::World& world = lv2_test::World::Get();
  LilvUIs* uis = lilv_plugin_get_uis(world.plugin);
  const LilvUI* ui = nullptr;
  LILV_FOREACH(uis, i, uis)
  ui = lilv_uis_get(uis, i);
  if (!ui)
  {
    lilv_uis_free(uis);
    return nullptr;
  }
  uiURI = lilv_node_as_uri(lilv_ui_get_uri(ui));
  char* path = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
  void* binary = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  lilv_free(path);
  lilv_uis_free(uis);
  auto entry = binary ? reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(binary, "lv2ui_descriptor")) : nullptr;
  for (uint32_t i = 0; entry && entry(i); ++i)
    if (uiURI == entry(i)->URI)
      return entry(i);
  return nullptr;
}

// Processes whose parent is this test.
int Children()
{
  int children = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc"))
  {
    std::ifstream stat(entry.path() / "stat");
    std::string pid, name, state;
    pid_t parent = 0;
    if (stat >> pid >> name >> state >> parent && parent == getpid())
      ++children;
  }
  return children;
}

size_t OpenDescriptors() { return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}); }

int ChildWindows(Display* display, Window window)
{
  return static_cast<int>(ondavel_e2e::ChildWindows(display, window).size());
}

struct Editor
{
  Editor(const LV2UI_Descriptor& descriptor, lv2_test::Instance& instance, Window parent)
    : descriptor(descriptor)
  {
    parentFeature = {LV2_UI__parent, reinterpret_cast<void*>(parent)};
    accessFeature = {LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle(instance.Lilv())};
    const LV2_Feature* features[] = {&parentFeature, &accessFeature, nullptr};
    handle = descriptor.instantiate(&descriptor, lilv_node_as_uri(lilv_plugin_get_uri(lv2_test::World::Get().plugin)),
                                    lv2_test::World::Get().bundlePath.c_str(), Write, this, &widget, features);
    const auto* idleInterface =
      static_cast<const LV2UI_Idle_Interface*>(descriptor.extension_data(LV2_UI__idleInterface));
    idle = idleInterface ? idleInterface->idle : nullptr;
  }
  ~Editor()
  {
    if (handle)
      descriptor.cleanup(handle);
  }
  static void Write(LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {}

  // Calls idle as a host does until the helper's window is in the editor's.
  bool ShowsHelper(Display* display)
  {
    const Clock::time_point end = Clock::now() + 60s;
    const Window container = static_cast<Window>(reinterpret_cast<uintptr_t>(widget));
    while (Clock::now() < end)
    {
      idle(handle);
      const Window editorWindow = ondavel_e2e::OnlyChildWindow(display, container);
      if (editorWindow && ondavel_e2e::OnlyChildWindow(display, editorWindow))
        return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  const LV2UI_Descriptor& descriptor;
  LV2_Feature parentFeature{};
  LV2_Feature accessFeature{};
  LV2UI_Widget widget = nullptr;
  LV2UI_Handle handle = nullptr;
  int (*idle)(LV2UI_Handle) = nullptr;
};

TEST(Lv2Editor, OpensAndClosesTwentyTimesLeavingNothingBehind)
{
  std::string uiURI;
  const LV2UI_Descriptor* descriptor = EditorDescriptor(uiURI);
  ASSERT_NE(descriptor, nullptr) << "no editor in the bundle";
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const Window parent = ondavel_e2e::MapTopLevelWindow(display, 1328, 747);

  const int children = Children();
  size_t descriptors = 0;
  for (const bool newInstance : {false, true})
  {
    SCOPED_TRACE(newInstance ? "a new instance each time" : "one instance");
    auto instance = std::make_unique<lv2_test::Instance>(lv2_test::Where::kBundle, 48000.);
    ASSERT_TRUE(instance->Valid());
    for (int round = 0; round < kRounds; ++round)
    {
      SCOPED_TRACE(round);
      if (newInstance && round > 0)
        instance = std::make_unique<lv2_test::Instance>(lv2_test::Where::kBundle, 48000.);
      {
        Editor editor(*descriptor, *instance, parent);
        ASSERT_NE(editor.handle, nullptr);
        ASSERT_NE(editor.idle, nullptr);
        ASSERT_TRUE(editor.ShowsHelper(display));
        instance->Run(256);
      }
      EXPECT_EQ(Children(), children) << "a helper outlived its editor";
      XSync(display, False);
      EXPECT_EQ(ChildWindows(display, parent), 0);
      // The first round opens what stays open for the process (display connections of the
      // library, the page's scheme); every later round must give back all it takes.
      if (descriptors == 0)
        descriptors = OpenDescriptors();
      else
        EXPECT_EQ(OpenDescriptors(), descriptors);
    }
  }
  XDestroyWindow(display, parent);
  XCloseDisplay(display);
}

TEST(Lv2Editor, AnInstanceFreedBeforeItsEditorClosesTheEditor)
{
  std::string uiURI;
  const LV2UI_Descriptor* descriptor = EditorDescriptor(uiURI);
  ASSERT_NE(descriptor, nullptr);
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const Window parent = ondavel_e2e::MapTopLevelWindow(display, 1328, 747);
  const int children = Children();
  auto instance = std::make_unique<lv2_test::Instance>(lv2_test::Where::kBundle, 48000.);
  {
    Editor editor(*descriptor, *instance, parent);
    ASSERT_TRUE(editor.ShowsHelper(display));
    instance.reset();
    EXPECT_EQ(Children(), children) << "the helper outlived the instance";
    editor.idle(editor.handle);
  }
  XSync(display, False);
  EXPECT_EQ(ChildWindows(display, parent), 0);
  XDestroyWindow(display, parent);
  XCloseDisplay(display);
}

} // namespace
