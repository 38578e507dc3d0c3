// A small LV2 host on lilv for tests: the world loaded from LV2_PATH (the build's bundle folder
// and the system's), a URID map, and instances of the plug-in with their ports wired to buffers
// the test reads and writes. An instance is either the bundle's binary, loaded by lilv, or the
// same entry point compiled into the test program (kInProcess), whose instrument the test can
// reach with the scripted page of the kit.
#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "instrument/OndavelParams.h"
#include "kit/lv2/Lv2Plugin.h"
#include "tests/support/UridMap.h"

namespace lv2_test
{
// The largest block the host announces and its output buffers hold.
constexpr int kHostMaxBlock = 8192;

// The lilv world with Ondavel's plug-in, made once per program.
struct World
{
  static World& Get();
  int PortIndex(const char* symbol) const;

  LilvWorld* world = nullptr;
  const LilvPlugin* plugin = nullptr;
  std::string bundlePath;
  test_support::UridMap urids;

private:
  World();
  std::map<std::string, int> mPortsBySymbol;
};

// A node made from a URI in the world, freed with it.
struct Uri
{
  explicit Uri(const char* uri)
    : node(lilv_new_uri(World::Get().world, uri))
  {
  }
  ~Uri() { lilv_node_free(node); }
  Uri(const Uri&) = delete;
  Uri& operator=(const Uri&) = delete;
  LilvNode* node;
};

enum class Where
{
  kBundle,    // the bundle's binary, through lilv
  kInProcess, // the entry point linked into the test program
};

// Whether the host gives urid:unmap beside urid:map.
enum class Unmap
{
  kGiven,
  kNotGiven,
};

class Instance
{
public:
  // Instantiated and activated at the rate; maxBlock is what the options announce (0: none).
  Instance(Where where, double sampleRate, int maxBlock = kHostMaxBlock, int bufferFrames = kHostMaxBlock,
           Unmap unmap = Unmap::kGiven);
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  bool Valid() const { return mInstance != nullptr; }
  // The value of a parameter's control port, in the parameter's unit.
  void SetControl(int paramIdx, float value) { mControls[static_cast<size_t>(paramIdx)] = value; }
  float Control(int paramIdx) const { return mControls[static_cast<size_t>(paramIdx)]; }
  // A MIDI message for the next run only.
  void AddMidi(uint32_t frame, const std::vector<uint8_t>& bytes);
  void AddMidi(uint32_t frame, uint8_t status, uint8_t data1, uint8_t data2)
  {
    AddMidi(frame, std::vector<uint8_t>{status, data1, data2});
  }
  // The bytes the next runs may write on the MIDI output, as the host tells the plug-in.
  void SetMidiOutCapacity(uint32_t bytes) { mMidiOutCapacity = bytes; }
  void Run(int nFrames);
  const float* Output(int ch) const { return mOutputs[static_cast<size_t>(ch)].data(); }
  // The MIDI output's sequence as the last run left it.
  const LV2_Atom_Sequence& MidiOut() const { return *reinterpret_cast<const LV2_Atom_Sequence*>(mMidiOut.data()); }

  LilvInstance* Lilv() { return mInstance; }
  // The kit's LV2 plug-in behind the handle (for a bundle instance, the binary's own copy of
  // the same class: call only its virtual operations and plain accessors).
  lv2::Plugin& Plugin() { return *static_cast<lv2::Plugin*>(mInstance->lv2_handle); }
  const LV2_Feature* const* Features() const { return mFeaturePtrs.data(); }

  // lilv's port-value callbacks for state, with an Instance as user data.
  static const void* GetPortValue(const char* symbol, void* user, uint32_t* size, uint32_t* type);
  static void SetPortValue(const char* symbol, void* user, const void* value, uint32_t size, uint32_t type);

private:
  void ClearMidi();

  Where mWhere;
  LilvInstance* mInstance = nullptr;
  LilvInstance mInProcess{};
  int32_t mMaxBlock;
  std::array<LV2_Options_Option, 2> mOptions{};
  LV2_Feature mMapFeature{};
  LV2_Feature mUnmapFeature{};
  LV2_Feature mOptionsFeature{};
  std::vector<const LV2_Feature*> mFeaturePtrs;
  std::vector<float> mControls;
  std::array<std::vector<float>, 2> mOutputs;
  alignas(LV2_Atom_Sequence) std::array<uint8_t, 4096> mMidi{};
  alignas(LV2_Atom_Sequence) std::array<uint8_t, 4096> mMidiOut{};
  uint32_t mMidiOutCapacity = static_cast<uint32_t>(sizeof(mMidiOut) - sizeof(LV2_Atom));
  LV2_URID mFloatType;
};

// Runs the instance a block of 10 ms at a time, at about the pace of real time, until its
// outputs are not silent; false when `limit` passes first.
bool SoundsWithin(Instance& instance, std::chrono::milliseconds limit);
} // namespace lv2_test
