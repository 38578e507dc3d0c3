// The plug-in's state restore as a host hands it over, on arbitrary input. Byte 0 says what
// the host gives: bit 0 the state property, bit 1 with the chunk type (else another type),
// bit 2 the property of the original paths, bit 3 with the chunk type, bit 4 a state:mapPath
// that puts the host's paths under a folder of this run. Bytes 1 to 4 (little-endian) are the
// state property's length; it follows, and the rest is the original paths' property. Besides
// the sanitizers' checks: after any restore every parameter holds a finite value inside its
// range, and a block of run gives finite samples.
#include <lv2/atom/atom.h>
#include <lv2/state/state.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "auv3/lv2/OndavelLv2.h"
#include "instrument/OndavelParams.h"
#include "tests/support/UridMap.h"

namespace
{
constexpr size_t kHeaderBytes = 5;
constexpr uint8_t kGivesState = 1;
constexpr uint8_t kStateIsChunk = 2;
constexpr uint8_t kGivesOriginals = 4;
constexpr uint8_t kOriginalsAreChunk = 8;
constexpr uint8_t kGivesMapPath = 16;
constexpr uint32_t kBlockFrames = 64;

struct Input
{
  uint8_t flags = 0;
  const uint8_t* state = nullptr;
  size_t stateSize = 0;
  const uint8_t* originals = nullptr;
  size_t originalsSize = 0;
  LV2_URID stateKey = 0;
  LV2_URID originalsKey = 0;
  LV2_URID chunk = 0;
  LV2_URID other = 0;
};

const void* Retrieve(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
{
  const auto& input = *static_cast<const Input*>(handle);
  *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
  if (key == input.stateKey && (input.flags & kGivesState))
  {
    *size = input.stateSize;
    *type = (input.flags & kStateIsChunk) ? input.chunk : input.other;
    return input.state;
  }
  if (key == input.originalsKey && (input.flags & kGivesOriginals))
  {
    *size = input.originalsSize;
    *type = (input.flags & kOriginalsAreChunk) ? input.chunk : input.other;
    return input.originals;
  }
  return nullptr;
}

// The host's folder for the paths it maps, removed when the run ends.
struct SessionFolder
{
  SessionFolder() { std::filesystem::create_directories(path); }
  ~SessionFolder()
  {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  const std::string path =
    (std::filesystem::temp_directory_path() / ("ondavel-lv2-fuzz-" + std::to_string(getpid()))).string();
};

char* AbsolutePath(LV2_State_Map_Path_Handle handle, const char* abstractPath)
{
  const std::string path = static_cast<SessionFolder*>(handle)->path + "/" + abstractPath;
  return strdup(path.c_str());
}

char* AbstractPath(LV2_State_Map_Path_Handle, const char* absolutePath) { return strdup(absolutePath); }

struct Host
{
  Host()
  {
    const LV2_Feature* features[] = {&mapFeature, nullptr};
    descriptor = lv2_descriptor(0);
    handle = descriptor->instantiate(descriptor, 48000.0, "", features);
    if (!handle)
      std::abort();
    for (int ch = 0; ch < 2; ++ch)
      descriptor->connect_port(handle, static_cast<uint32_t>(ch), outputs[ch].data());
    descriptor->activate(handle);
    state = static_cast<const LV2_State_Interface*>(descriptor->extension_data(LV2_STATE__interface));
  }

  test_support::UridMap urids;
  LV2_Feature mapFeature{LV2_URID__map, urids.MapFeature()};
  SessionFolder folder;
  LV2_State_Map_Path mapPath{&folder, &AbstractPath, &AbsolutePath};
  LV2_Feature mapPathFeature{LV2_STATE__mapPath, &mapPath};
  const LV2_Descriptor* descriptor = nullptr;
  LV2_Handle handle = nullptr;
  const LV2_State_Interface* state = nullptr;
  std::vector<float> outputs[2] = {std::vector<float>(kBlockFrames), std::vector<float>(kBlockFrames)};
};

Host& TheHost()
{
  static Host host;
  return host;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < kHeaderBytes)
    return 0;
  Host& host = TheHost();
  Input input;
  input.flags = data[0];
  const uint32_t stateSize = static_cast<uint32_t>(data[1]) | (static_cast<uint32_t>(data[2]) << 8) |
                             (static_cast<uint32_t>(data[3]) << 16) | (static_cast<uint32_t>(data[4]) << 24);
  input.state = data + kHeaderBytes;
  input.stateSize = std::min<size_t>(stateSize, size - kHeaderBytes);
  input.originals = input.state + input.stateSize;
  input.originalsSize = size - kHeaderBytes - input.stateSize;
  input.stateKey = host.urids.Map((std::string(kOndavelLv2URI) + "#state").c_str());
  input.originalsKey = host.urids.Map((std::string(kOndavelLv2URI) + "#originalPaths").c_str());
  input.chunk = host.urids.Map(LV2_ATOM__Chunk);
  input.other = host.urids.Map(LV2_ATOM__String);

  const LV2_Feature* withMapPath[] = {&host.mapPathFeature, nullptr};
  const LV2_Feature* none[] = {nullptr};
  host.state->restore(host.handle, &Retrieve, &input, 0, (input.flags & kGivesMapPath) ? withMapPath : none);

  const iplug::IPlugAPIBase& plug = static_cast<lv2::Plugin*>(host.handle)->Plug();
  for (int i = 0; i < kNumParams; ++i)
  {
    const iplug::IParam& p = *plug.GetParam(i);
    if (!std::isfinite(p.Value()) || p.Value() < p.GetMin() || p.Value() > p.GetMax())
      std::abort();
  }
  host.descriptor->run(host.handle, kBlockFrames);
  for (const std::vector<float>& output : host.outputs)
    for (const float sample : output)
      if (!std::isfinite(sample))
        std::abort();
  return 0;
}
