// The bundle's preset through lilv, as a host's preset menu finds and applies it: the plug-in's
// start-up state, named, whose values and state take an instance that was changed back to what
// a new instance holds and plays.
#include <gtest/gtest.h>

#include <lilv/lilv.h>
#include <lv2/presets/presets.h>

#include <string>
#include <utility>

#include "Lv2TestHost.h"

namespace lv2_test
{
namespace
{
constexpr double kRate = 48000.0;

std::string StateOf(Instance& instance)
{
  iplug::IByteChunk chunk;
  instance.Plugin().Plug().SerializeState(chunk);
  return std::string(reinterpret_cast<const char*>(chunk.GetData()), static_cast<size_t>(chunk.Size()));
}

TEST(Lv2Preset, TheStartUpStateIsOfferedAndTakesAChangedInstanceBack)
{
  World& world = World::Get();
  Uri presetClass(LV2_PRESETS__Preset), label(LILV_NS_RDFS "label");
  LilvNodes* presets = lilv_plugin_get_related(world.plugin, presetClass.node);
  ASSERT_EQ(lilv_nodes_size(presets), 1u);
  const LilvNode* preset = lilv_nodes_get_first(presets);
  ASSERT_GE(lilv_world_load_resource(world.world, preset), 0);
  LilvNode* name = lilv_world_get(world.world, preset, label.node, nullptr);
  EXPECT_STREQ(lilv_node_as_string(name), "Default");
  lilv_node_free(name);
  LilvState* state = lilv_state_new_from_world(world.world, world.urids.MapFeature(), preset);
  lilv_nodes_free(presets);
  ASSERT_NE(state, nullptr);

  // An instance whose controls and sound have moved away from the start.
  Instance changed(Where::kInProcess, kRate);
  Instance fresh(Where::kInProcess, kRate);
  ASSERT_TRUE(changed.Valid() && fresh.Valid());
  for (const auto& [param, value] : {std::pair{kVolume, 80.0f},
                                     {kChord, 3.0f},
                                     {kFilterCutoff, 700.0f},
                                     {kCh2Density, 40.0f},
                                     {kMute, 1.0f},
                                     {kSpectrumHue, 20.0f},
                                     {kBackgroundFade, 0.9f}})
    changed.SetControl(param, value);
  changed.Run(4096);

  lilv_state_restore(state, changed.Lilv(), &Instance::SetPortValue, &changed, 0, changed.Features());
  lilv_state_free(state);
  for (int i = 0; i < kNumParams; ++i)
    EXPECT_EQ(changed.Control(i), fresh.Control(i)) << kParamSpecs[static_cast<size_t>(i)].name;
  changed.Run(0);
  EXPECT_EQ(StateOf(changed), StateOf(fresh));

  // Activated again, so that what it played before is gone too, it plays as the new one does.
  lilv_instance_deactivate(changed.Lilv());
  lilv_instance_activate(changed.Lilv());
  constexpr int kBlock = 4096;
  for (Instance* instance : {&changed, &fresh})
    instance->SetControl(kVolume, 100.0f);
  for (int block = 0; block < 4; ++block)
  {
    changed.Run(kBlock);
    fresh.Run(kBlock);
    for (int ch = 0; ch < 2; ++ch)
      for (int i = 0; i < kBlock; ++i)
        ASSERT_EQ(changed.Output(ch)[i], fresh.Output(ch)[i]) << "block " << block << ", channel " << ch;
  }
}
} // namespace
} // namespace lv2_test
