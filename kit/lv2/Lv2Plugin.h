// The DSP side of an LV2 plug-in around a plug-in of the plug-in layer: one Plugin per
// instance, holding the view controller its class makes and the audio unit that controller
// creates as the factory, which in turn owns the plug-in object. Ports come from the plug-in's
// configuration and parameters (PortLayout): the audio outputs, one MIDI input, one control
// input per parameter in parameter order, then one MIDI output. `run` applies the control ports
// that changed since the last block (constraint, OnParamChange on the render thread, and a note
// for the page), hands MIDI to the page and passes it through to the MIDI output at the same
// frames, and renders into the host's float buffers through scratch buffers sized at
// instantiation, with subnormals flushed: no allocation, no lock, no system call. Activation
// resets the plug-in (OnReset). The state is the plug-in's state chunk as one atom:Chunk
// property; the file paths inside it go through the host's state:mapPath. A second property keeps
// those paths as they were before the host mapped them: a restore whose mapped path leads nowhere
// (a session folder moved to another depth breaks a relative link) takes the original path when
// its file is there.
#pragma once

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/auv3/AUv3ViewController.h"
#include "kit/auv3/IPlugAUAudioUnit.h"
#include "kit/iplug/IByteChunk.h"
#include "kit/iplug/IPlugAPIBase.h"
#include "kit/iplug/IPlugProcessor.h"

namespace lv2
{
// Maps one file path of a state to another (absolute to the host's abstract form or back).
using PathMap = std::function<std::string(const std::string&)>;
// Copies a state chunk into `out` with every file path p inside it replaced by map(p); false when
// `in` is not a state whose paths it can find (the chunk then goes unchanged).
using RewriteStatePaths = bool (*)(const iplug::IByteChunk& in, iplug::IByteChunk& out, const PathMap& map);

// The key of the one property that holds a plug-in's state chunk.
inline std::string StateKeyURI(const char* pluginURI) { return std::string(pluginURI) + "#state"; }

// What an entry point says about its plug-in.
struct PluginClass
{
  const char* uri;
  // Makes the view controller, which must also be the audio unit's factory; the instance's
  // audio unit, and with it the plug-in object, comes from that factory.
  std::shared_ptr<auv3::AUViewController> (*makeController)();
  // Null when the state holds no file paths.
  RewriteStatePaths rewriteStatePaths = nullptr;
  // The lowest sample rate the plug-in plays at; a host at a lower rate gets no instance.
  double lowestSampleRate = 0.0;
};

// Where each port is: the audio outputs from 0, then the MIDI input, then the parameters, then
// the MIDI output (last, so that the ports before it keep the indices of sessions saved before
// it came).
struct PortLayout
{
  PortLayout(int nOutputs, int nParams)
    : nOutputs(nOutputs)
    , midiIn(nOutputs)
    , firstParam(nOutputs + 1)
    , midiOut(nOutputs + 1 + nParams)
    , nPorts(nOutputs + 2 + nParams)
  {
  }
  // The port of a plug-in object: its configuration's outputs and its parameters.
  static PortLayout Of(const iplug::IPlugAPIBase& plug);

  // The parameter a port carries, or -1.
  int ParamOfPort(uint32_t port) const
  {
    return port >= static_cast<uint32_t>(firstParam) && port < static_cast<uint32_t>(nPorts)
             ? static_cast<int>(port) - firstParam
             : -1;
  }

  int nOutputs;
  int midiIn;
  int firstParam;
  int midiOut;
  int nPorts;
};

class Plugin
{
public:
  // Frames rendered per call of ProcessBlock when the host names no larger block.
  static constexpr int kDefaultScratchFrames = 8192;
  // The largest scratch a host's maximum block length can ask for; longer runs go in pieces.
  static constexpr int kMaxScratchFrames = 65536;

  // Null when the rate is not a finite number of at least the class's lowest rate and above 0,
  // the host lacks urid:map, the factory makes no audio unit or memory ran out.
  static std::unique_ptr<Plugin> Create(const PluginClass& pluginClass, double sampleRate,
                                        const LV2_Feature* const* features);
  ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  void ConnectPort(uint32_t port, void* data);
  // Sets the rate and the block size and calls OnReset.
  void Activate();
  void Run(uint32_t nFrames);

  LV2_State_Status Save(LV2_State_Store_Function store, LV2_State_Handle handle,
                        const LV2_Feature* const* features) const;
  LV2_State_Status Restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                           const LV2_Feature* const* features);

  iplug::IPlugAPIBase& Plug() { return *mPlug; }
  // The controller of the instance's view, for an editor in the same process (instance access).
  const std::shared_ptr<auv3::AUViewController>& Controller() const { return mController; }
  // Where the parameters' control ports begin.
  int FirstParamPort() const { return mLayout.firstParam; }

private:
  Plugin(const PluginClass& pluginClass, std::shared_ptr<auv3::AUViewController> controller,
         std::shared_ptr<auv3::IPlugAUAudioUnit> audioUnit, double sampleRate, LV2_URID_Map& map, int maxBlockLength);
  void ApplyControlChanges();
  // The input's MIDI to the page, and through to the MIDI output when the host connected one.
  void ForwardMidi();
  // Save: the chunk's paths in the host's abstract form (when it maps paths); `originals` gets
  // each path as it was, in the order the chunk holds them.
  void AbstractStatePaths(iplug::IByteChunk& chunk, const LV2_Feature* const* features,
                          std::vector<std::string>& originals) const;
  // Restore: each path of the chunk as the host resolves it, or, where no file is there, the
  // path as it was saved when that file is there.
  void ResolveStatePaths(iplug::IByteChunk& chunk, const LV2_Feature* const* features,
                         const std::vector<std::string>& originals) const;

  const PluginClass& mClass;
  std::shared_ptr<auv3::AUViewController> mController;
  std::shared_ptr<auv3::IPlugAUAudioUnit> mAudioUnit;
  iplug::IPlugAUv3* mPlug;
  iplug::IPlugProcessor& mProcessor;
  PortLayout mLayout;
  double mSampleRate;
  int mMaxBlockLength;
  int mScratchFrames;

  LV2_URID mStateKey;
  LV2_URID mOriginalPathsKey;
  LV2_URID mChunkType;
  LV2_URID mMidiEvent;
  LV2_URID mSequenceType;

  std::vector<float*> mOutputs;
  const void* mMidiIn = nullptr;
  void* mMidiOut = nullptr;
  std::vector<const float*> mControls;
  // The bits of each control port's value as the last block saw it; a NaN compares equal to
  // itself, so a port held at NaN is applied once.
  std::vector<uint32_t> mLastControlBits;
  std::vector<std::vector<double>> mScratch;
  std::vector<double*> mScratchPtrs;
};

// The entry point's descriptor for a plug-in class, with the state interface as extension data.
namespace detail
{
template <const PluginClass* kClass>
LV2_Handle Instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features)
{
  return Plugin::Create(*kClass, rate, features).release();
}
void ConnectPort(LV2_Handle instance, uint32_t port, void* data);
void Activate(LV2_Handle instance);
void Run(LV2_Handle instance, uint32_t nFrames);
void Deactivate(LV2_Handle instance);
void Cleanup(LV2_Handle instance);
const void* ExtensionData(const char* uri);
} // namespace detail

template <const PluginClass* kClass>
const LV2_Descriptor* Descriptor()
{
  // Not const: where the class is defined in another file it is filled at the first call.
  static LV2_Descriptor descriptor = {
    kClass->uri,  &detail::Instantiate<kClass>, &detail::ConnectPort, &detail::Activate,
    &detail::Run, &detail::Deactivate,          &detail::Cleanup,     &detail::ExtensionData};
  return &descriptor;
}
} // namespace lv2
