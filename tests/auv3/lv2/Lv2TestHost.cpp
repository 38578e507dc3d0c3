#include "Lv2TestHost.h"

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "auv3/lv2/OndavelLv2.h"

namespace lv2_test
{
World& World::Get()
{
  static World world;
  return world;
}

World::World()
{
  world = lilv_world_new();
  lilv_world_load_all(world);
  LilvNode* uri = lilv_new_uri(world, kOndavelLv2URI);
  plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
  lilv_node_free(uri);
  if (!plugin)
    throw std::runtime_error("the plug-in is not on LV2_PATH");
  char* path = lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_bundle_uri(plugin)), nullptr);
  bundlePath = path;
  lilv_free(path);
  for (uint32_t i = 0; i < lilv_plugin_get_num_ports(plugin); ++i)
  {
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
    mPortsBySymbol[lilv_node_as_string(lilv_port_get_symbol(plugin, port))] = static_cast<int>(i);
  }
}

int World::PortIndex(const char* symbol) const
{
  const auto found = mPortsBySymbol.find(symbol);
  return found == mPortsBySymbol.end() ? -1 : found->second;
}

Instance::Instance(Where where, double sampleRate, int maxBlock, int bufferFrames, Unmap unmap)
  : mWhere(where)
  , mMaxBlock(maxBlock)
  , mControls(kNumParams)
{
  World& w = World::Get();
  test_support::UridMap& urids = w.urids;
  mFloatType = urids.Map(LV2_ATOM__Float);
  mMapFeature = {LV2_URID__map, urids.MapFeature()};
  mUnmapFeature = {LV2_URID__unmap, urids.UnmapFeature()};
  mOptions[0] = {LV2_OPTIONS_INSTANCE,     0,         urids.Map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t),
                 urids.Map(LV2_ATOM__Int), &mMaxBlock};
  mOptionsFeature = {LV2_OPTIONS__options, mOptions.data()};
  mFeaturePtrs = {&mMapFeature};
  if (unmap == Unmap::kGiven)
    mFeaturePtrs.push_back(&mUnmapFeature);
  if (maxBlock > 0)
    mFeaturePtrs.push_back(&mOptionsFeature);
  mFeaturePtrs.push_back(nullptr);

  if (where == Where::kBundle)
  {
    mInstance = lilv_plugin_instantiate(w.plugin, sampleRate, mFeaturePtrs.data());
  }
  else
  {
    const LV2_Descriptor* descriptor = lv2_descriptor(0);
    LV2_Handle handle = descriptor->instantiate(descriptor, sampleRate, w.bundlePath.c_str(), mFeaturePtrs.data());
    if (handle)
    {
      mInProcess = {descriptor, handle, nullptr};
      mInstance = &mInProcess;
    }
  }
  if (!mInstance)
    return;

  for (std::vector<float>& output : mOutputs)
    output.resize(static_cast<size_t>(bufferFrames));
  const lv2::PortLayout layout(2, kNumParams);
  for (int ch = 0; ch < 2; ++ch)
    lilv_instance_connect_port(mInstance, static_cast<uint32_t>(ch), mOutputs[static_cast<size_t>(ch)].data());
  lilv_instance_connect_port(mInstance, static_cast<uint32_t>(layout.midiIn), mMidi.data());
  lilv_instance_connect_port(mInstance, static_cast<uint32_t>(layout.midiOut), mMidiOut.data());
  for (int i = 0; i < kNumParams; ++i)
  {
    const LilvPort* port = lilv_plugin_get_port_by_index(w.plugin, static_cast<uint32_t>(layout.firstParam + i));
    LilvNode* defaultValue = nullptr;
    lilv_port_get_range(w.plugin, port, &defaultValue, nullptr, nullptr);
    mControls[static_cast<size_t>(i)] = lilv_node_as_float(defaultValue);
    lilv_node_free(defaultValue);
    lilv_instance_connect_port(mInstance, static_cast<uint32_t>(layout.firstParam + i),
                               &mControls[static_cast<size_t>(i)]);
  }
  ClearMidi();
  lilv_instance_activate(mInstance);
}

Instance::~Instance()
{
  if (!mInstance)
    return;
  lilv_instance_deactivate(mInstance);
  if (mWhere == Where::kBundle)
  {
    lilv_instance_free(mInstance);
  }
  else
  {
    mInProcess.lv2_descriptor->cleanup(mInProcess.lv2_handle);
  }
}

void Instance::ClearMidi()
{
  auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(mMidi.data());
  sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
  sequence->atom.type = World::Get().urids.Map(LV2_ATOM__Sequence);
  sequence->body.unit = 0;
  sequence->body.pad = 0;
}

void Instance::AddMidi(uint32_t frame, const std::vector<uint8_t>& bytes)
{
  auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(mMidi.data());
  struct
  {
    LV2_Atom_Event event;
    uint8_t bytes[64];
  } midi{};
  if (bytes.size() > sizeof midi.bytes)
    throw std::length_error("a MIDI message longer than the test host takes");
  midi.event.time.frames = frame;
  midi.event.body.size = static_cast<uint32_t>(bytes.size());
  midi.event.body.type = World::Get().urids.Map(LV2_MIDI__MidiEvent);
  std::copy(bytes.begin(), bytes.end(), midi.bytes);
  lv2_atom_sequence_append_event(sequence, static_cast<uint32_t>(mMidi.size() - sizeof(LV2_Atom)), &midi.event);
}

void Instance::Run(int nFrames)
{
  // A host gives the output's capacity before each run; whatever was there before is garbage.
  auto* out = reinterpret_cast<LV2_Atom_Sequence*>(mMidiOut.data());
  std::fill(mMidiOut.begin(), mMidiOut.end(), uint8_t{0xA5});
  out->atom.size = mMidiOutCapacity;
  out->atom.type = 0;
  lilv_instance_run(mInstance, static_cast<uint32_t>(nFrames));
  ClearMidi();
}

const void* Instance::GetPortValue(const char* symbol, void* user, uint32_t* size, uint32_t* type)
{
  auto& instance = *static_cast<Instance*>(user);
  const int param = lv2::PortLayout(2, kNumParams).ParamOfPort(static_cast<uint32_t>(World::Get().PortIndex(symbol)));
  if (param < 0)
    return nullptr;
  *size = sizeof(float);
  *type = instance.mFloatType;
  return &instance.mControls[static_cast<size_t>(param)];
}

void Instance::SetPortValue(const char* symbol, void* user, const void* value, uint32_t size, uint32_t type)
{
  auto& instance = *static_cast<Instance*>(user);
  const int param = lv2::PortLayout(2, kNumParams).ParamOfPort(static_cast<uint32_t>(World::Get().PortIndex(symbol)));
  if (param >= 0 && size == sizeof(float) && type == instance.mFloatType)
    std::memcpy(&instance.mControls[static_cast<size_t>(param)], value, sizeof(float));
}
bool SoundsWithin(Instance& instance, std::chrono::milliseconds limit)
{
  constexpr int kBlockFrames = 480; // 10 ms at 48 kHz
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end)
  {
    instance.Run(kBlockFrames);
    for (int ch = 0; ch < 2; ++ch)
      for (int i = 0; i < kBlockFrames; ++i)
        if (instance.Output(ch)[i] != 0.0f)
          return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}
} // namespace lv2_test
