// auv3_lv2_make_grains_preset SAMPLE BUNDLE_DIR: writes an LV2 preset bundle, labelled
// "Grains", whose state names SAMPLE with the chord voice silent and the granular voice at
// full volume, as a host's saved state of the plug-in would: the plug-in loads the sample,
// then lilv saves it (its path relative to the bundle). Hosts that read LV2_PATH list it.
#include <cstdio>
#include <string>

#include "Lv2TestHost.h"
#include "instrument/Ondavel.h"

int main(int argc, char** argv)
{
  if (argc != 3)
  {
    std::fprintf(stderr, "usage: auv3_lv2_make_grains_preset SAMPLE BUNDLE_DIR\n");
    return 2;
  }
  const std::string bundle = std::string(argv[2]) + "/";
  lv2_test::World& world = lv2_test::World::Get();
  lv2_test::Instance instance(lv2_test::Where::kInProcess, 48000.0);
  auto& plug = static_cast<Ondavel&>(instance.Plugin().Plug());
  plug.LoadCh2SampleFromUTF8Path(argv[1]);
  plug.mSampleLoader.WaitUntilIdle();
  if (plug.mSampleLoader.CurrentStatus().state != ESampleState::kLoaded)
  {
    std::fprintf(stderr, "auv3_lv2_make_grains_preset: %s does not load\n", argv[1]);
    return 1;
  }
  instance.SetControl(kVolume, 0.0f);
  instance.SetControl(kCh2Volume, 100.0f);
  instance.Run(0);
  // As jalv saves: files the state names are linked from the bundle's folder.
  const char* dir = bundle.c_str();
  LilvState* state =
    lilv_state_new_from_instance(world.plugin, instance.Lilv(), world.urids.MapFeature(), nullptr, dir, dir, dir,
                                 &lv2_test::Instance::GetPortValue, &instance, 0, instance.Features());
  if (!state)
    return 1;
  lilv_state_set_label(state, "Grains");
  const int saved = lilv_state_save(world.world, world.urids.MapFeature(), world.urids.UnmapFeature(), state,
                                    "urn:ondavel:test-preset:grains", bundle.c_str(), "grains.ttl");
  lilv_state_free(state);
  return saved == 0 ? 0 : 1;
}
