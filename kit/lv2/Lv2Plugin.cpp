#include "kit/lv2/Lv2Plugin.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2_util.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>

#include "kit/auv3/AUv3MainQueue.h"
#include "kit/iplug/FlushDenormals.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <vector>

namespace lv2
{
namespace
{
uint32_t BitsOf(float value) { return std::bit_cast<uint32_t>(value); }

// The host's maximum block length from its options, or 0 when it names none.
int MaxBlockLength(const LV2_Feature* const* features, LV2_URID_Map& map)
{
  const auto* options = static_cast<const LV2_Options_Option*>(lv2_features_data(features, LV2_OPTIONS__options));
  if (!options)
    return 0;
  const LV2_URID maxBlock = map.map(map.handle, LV2_BUF_SIZE__maxBlockLength);
  const LV2_URID atomInt = map.map(map.handle, LV2_ATOM__Int);
  for (const LV2_Options_Option* option = options; option->key != 0; ++option)
    if (option->key == maxBlock && option->type == atomInt && option->size == sizeof(int32_t) && option->value)
      return std::max(0, *static_cast<const int32_t*>(option->value));
  return 0;
}

Plugin& Of(LV2_Handle instance) { return *static_cast<Plugin*>(instance); }

// A path the host's mapPath gave (freed here as the host says), or `path` itself when it gave none.
std::string MappedPath(char* mapped, const std::string& path, const LV2_State_Free_Path* freePath)
{
  if (!mapped)
    return path;
  std::string result(mapped);
  if (freePath)
    freePath->free_path(freePath->handle, mapped);
  else
    std::free(mapped);
  return result;
}

bool FileExists(const std::string& path)
{
  std::error_code error;
  return !path.empty() && std::filesystem::exists(path, error);
}

// The original paths travel as one chunk: each path followed by a zero byte (no path holds one).
std::string JoinPaths(const std::vector<std::string>& paths)
{
  std::string joined;
  for (const std::string& path : paths)
    joined.append(path.c_str()).push_back('\0');
  return joined;
}

std::vector<std::string> SplitPaths(const char* data, size_t size)
{
  std::vector<std::string> paths;
  size_t start = 0;
  for (size_t i = 0; i < size; ++i)
  {
    if (data[i] != '\0')
      continue;
    paths.emplace_back(data + start, i - start);
    start = i + 1;
  }
  return paths;
}
} // namespace

PortLayout PortLayout::Of(const iplug::IPlugAPIBase& plug)
{
  const auto* processor = dynamic_cast<const iplug::IPlugProcessor*>(&plug);
  return PortLayout(processor ? processor->MaxNChannels(iplug::kOutput) : 0, plug.NParams());
}

std::unique_ptr<Plugin> Plugin::Create(const PluginClass& pluginClass, double sampleRate,
                                       const LV2_Feature* const* features)
{
  if (!(std::isfinite(sampleRate) && sampleRate > 0.0 && sampleRate >= pluginClass.lowestSampleRate))
    return nullptr;
  auto* map = static_cast<LV2_URID_Map*>(lv2_features_data(features, LV2_URID__map));
  if (!map)
    return nullptr;
  // instantiate is a C call: a failed allocation becomes the null instance hosts expect.
  try
  {
    std::shared_ptr<auv3::AUViewController> controller = pluginClass.makeController();
    auto* factory = dynamic_cast<auv3::AUAudioUnitFactory*>(controller.get());
    if (!factory)
      return nullptr;
    auv3::Error error;
    std::shared_ptr<auv3::IPlugAUAudioUnit> audioUnit =
      factory->CreateAudioUnitWithComponentDescription(auv3::AudioComponentDescription{}, &error);
    if (!audioUnit)
      return nullptr;
    return std::unique_ptr<Plugin>(new Plugin(pluginClass, std::move(controller), std::move(audioUnit), sampleRate,
                                              *map, MaxBlockLength(features, *map)));
  }
  catch (const std::bad_alloc&)
  {
    return nullptr;
  }
}

Plugin::Plugin(const PluginClass& pluginClass, std::shared_ptr<auv3::AUViewController> controller,
               std::shared_ptr<auv3::IPlugAUAudioUnit> audioUnit, double sampleRate, LV2_URID_Map& map,
               int maxBlockLength)
  : mClass(pluginClass)
  , mController(std::move(controller))
  , mAudioUnit(std::move(audioUnit))
  , mPlug(&mAudioUnit->Plug())
  , mProcessor(*mPlug)
  , mLayout(PortLayout::Of(*mPlug))
  , mSampleRate(sampleRate)
  , mMaxBlockLength(maxBlockLength)
  , mScratchFrames(std::clamp(maxBlockLength, kDefaultScratchFrames, kMaxScratchFrames))
  , mStateKey(map.map(map.handle, StateKeyURI(pluginClass.uri).c_str()))
  , mOriginalPathsKey(map.map(map.handle, (std::string(pluginClass.uri) + "#originalPaths").c_str()))
  , mChunkType(map.map(map.handle, LV2_ATOM__Chunk))
  , mMidiEvent(map.map(map.handle, LV2_MIDI__MidiEvent))
  , mSequenceType(map.map(map.handle, LV2_ATOM__Sequence))
  , mOutputs(static_cast<size_t>(mLayout.nOutputs), nullptr)
  , mControls(static_cast<size_t>(mPlug->NParams()), nullptr)
  , mScratch(static_cast<size_t>(mLayout.nOutputs), std::vector<double>(static_cast<size_t>(mScratchFrames)))
{
  for (int i = 0; i < mPlug->NParams(); ++i)
    mLastControlBits.push_back(BitsOf(static_cast<float>(mPlug->GetParam(i)->Value())));
  for (std::vector<double>& channel : mScratch)
    mScratchPtrs.push_back(channel.data());
  // The plug-in always renders every output into the scratch; a port the host leaves
  // unconnected is simply not copied.
  mProcessor.SetChannelConnections(iplug::kOutput, 0, mLayout.nOutputs, true);
  mPlug->OnParamReset(iplug::kReset);
}

Plugin::~Plugin()
{
  // Hosts make and free instances on their main thread. Work that this instance's controller
  // queued there runs now if no editor ran it, so nothing queued keeps the controller alive;
  // other instances' work waits for their own editor or end.
  auv3::MainQueue::Main().DrainOwnedBy(mController.get());
  // An editor still open closes with its plug-in; the editor's own cleanup then finds it closed.
  mController->ViewDidDisappear();
}

void Plugin::ConnectPort(uint32_t port, void* data)
{
  if (port < static_cast<uint32_t>(mLayout.nOutputs))
    mOutputs[port] = static_cast<float*>(data);
  else if (port == static_cast<uint32_t>(mLayout.midiIn))
    mMidiIn = data;
  else if (port == static_cast<uint32_t>(mLayout.midiOut))
    mMidiOut = data;
  else if (const int param = mLayout.ParamOfPort(port); param >= 0)
    mControls[static_cast<size_t>(param)] = static_cast<const float*>(data);
}

void Plugin::Activate()
{
  mProcessor.SetSampleRate(mSampleRate);
  mProcessor.SetBlockSize(mMaxBlockLength > 0 ? mMaxBlockLength : mScratchFrames);
  mProcessor.OnReset();
}

void Plugin::ApplyControlChanges()
{
  iplug::PageEventQueue& page = mPlug->GetPageEventQueue();
  for (size_t i = 0; i < mControls.size(); ++i)
  {
    if (!mControls[i])
      continue;
    const float value = *mControls[i];
    if (BitsOf(value) == mLastControlBits[i])
      continue;
    mLastControlBits[i] = BitsOf(value);
    const int paramIdx = static_cast<int>(i);
    iplug::IParam& param = *mPlug->GetParam(paramIdx);
    // A port that shows the parameter's value already changes nothing: after a restore the host
    // sets the ports to the restored values, which keep their full precision.
    if (BitsOf(static_cast<float>(param.Value())) == BitsOf(value))
      continue;
    param.SetOrDefault(value);
    mPlug->OnParamChange(paramIdx, iplug::kHost);
    page.PostParameterValue(paramIdx, param.GetNormalized());
  }
}

void Plugin::ForwardMidi()
{
  // The host gives the output's capacity as the size of its atom; the plug-in writes a sequence
  // there, empty when nothing came. Events that do not fit are left out.
  auto* through = static_cast<LV2_Atom_Sequence*>(mMidiOut);
  uint32_t capacity = 0;
  if (through)
  {
    capacity = through->atom.size;
    if (capacity >= sizeof(LV2_Atom_Sequence_Body))
    {
      through->atom = {static_cast<uint32_t>(sizeof(LV2_Atom_Sequence_Body)), mSequenceType};
      through->body = {0, 0};
    }
    else
    {
      through = nullptr;
    }
  }
  const auto* sequence = static_cast<const LV2_Atom_Sequence*>(mMidiIn);
  if (!sequence)
    return;
  iplug::PageEventQueue& page = mPlug->GetPageEventQueue();
  LV2_ATOM_SEQUENCE_FOREACH(sequence, event)
  {
    if (event->body.type != mMidiEvent)
      continue;
    if (through)
      lv2_atom_sequence_append_event(through, capacity, event);
    if (event->body.size == 0 || event->body.size > 3)
      continue;
    const auto* bytes = static_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(&event->body));
    iplug::IMidiMsg msg;
    msg.mOffset = static_cast<int>(event->time.frames);
    msg.mStatus = bytes[0];
    msg.mData1 = event->body.size > 1 ? bytes[1] : 0;
    msg.mData2 = event->body.size > 2 ? bytes[2] : 0;
    page.PostMidiMsg(msg);
  }
}

void Plugin::Run(uint32_t nFrames)
{
  const iplug::ScopedFlushDenormals flushDenormals;
  ApplyControlChanges();
  ForwardMidi();
  for (uint32_t done = 0; done < nFrames;)
  {
    const int frames = static_cast<int>(std::min<uint32_t>(nFrames - done, static_cast<uint32_t>(mScratchFrames)));
    mProcessor.ProcessBlock(nullptr, mScratchPtrs.data(), frames);
    for (size_t ch = 0; ch < mOutputs.size(); ++ch)
      if (float* out = mOutputs[ch])
        std::transform(mScratchPtrs[ch], mScratchPtrs[ch] + frames, out + done,
                       [](double value) { return static_cast<float>(value); });
    done += static_cast<uint32_t>(frames);
  }
}

void Plugin::AbstractStatePaths(iplug::IByteChunk& chunk, const LV2_Feature* const* features,
                                std::vector<std::string>& originals) const
{
  const auto* mapPath = static_cast<const LV2_State_Map_Path*>(lv2_features_data(features, LV2_STATE__mapPath));
  if (!mapPath || !mClass.rewriteStatePaths)
    return;
  const auto* freePath = static_cast<const LV2_State_Free_Path*>(lv2_features_data(features, LV2_STATE__freePath));
  const PathMap map = [&](const std::string& path) {
    originals.push_back(path);
    return MappedPath(mapPath->abstract_path(mapPath->handle, path.c_str()), path, freePath);
  };
  iplug::IByteChunk mapped;
  if (mClass.rewriteStatePaths(chunk, mapped, map))
    chunk = std::move(mapped);
  else
    originals.clear();
}

void Plugin::ResolveStatePaths(iplug::IByteChunk& chunk, const LV2_Feature* const* features,
                               const std::vector<std::string>& originals) const
{
  const auto* mapPath = static_cast<const LV2_State_Map_Path*>(lv2_features_data(features, LV2_STATE__mapPath));
  if ((!mapPath && originals.empty()) || !mClass.rewriteStatePaths)
    return;
  const auto* freePath = static_cast<const LV2_State_Free_Path*>(lv2_features_data(features, LV2_STATE__freePath));
  size_t index = 0;
  const PathMap map = [&](const std::string& path) {
    const std::string resolved =
      mapPath ? MappedPath(mapPath->absolute_path(mapPath->handle, path.c_str()), path, freePath) : path;
    const std::string* original = index < originals.size() ? &originals[index] : nullptr;
    ++index;
    return !FileExists(resolved) && original && FileExists(*original) ? *original : resolved;
  };
  iplug::IByteChunk mapped;
  if (mClass.rewriteStatePaths(chunk, mapped, map))
    chunk = std::move(mapped);
}

LV2_State_Status Plugin::Save(LV2_State_Store_Function store, LV2_State_Handle handle,
                              const LV2_Feature* const* features) const
{
  iplug::IByteChunk chunk;
  if (!mPlug->SerializeState(chunk))
    return LV2_STATE_ERR_UNKNOWN;
  std::vector<std::string> originals;
  AbstractStatePaths(chunk, features, originals);
  const LV2_State_Status status = store(handle, mStateKey, chunk.GetData(), static_cast<size_t>(chunk.Size()),
                                        mChunkType, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
  if (status != LV2_STATE_SUCCESS || originals.empty())
    return status;
  const std::string joined = JoinPaths(originals);
  return store(handle, mOriginalPathsKey, joined.data(), joined.size(), mChunkType,
               LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Plugin::Restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                                 const LV2_Feature* const* features)
{
  size_t size = 0;
  uint32_t type = 0;
  uint32_t flags = 0;
  const void* data = retrieve(handle, mStateKey, &size, &type, &flags);
  if (!data)
    return LV2_STATE_ERR_NO_PROPERTY;
  if (type != mChunkType)
    return LV2_STATE_ERR_BAD_TYPE;
  if (size > static_cast<size_t>(INT32_MAX))
    return LV2_STATE_ERR_UNKNOWN;
  iplug::IByteChunk chunk;
  chunk.PutBytes(data, static_cast<int>(size));
  // The original paths help only where they can; a state without them, or with them in another
  // form, restores as before.
  std::vector<std::string> originals;
  size_t originalsSize = 0;
  const void* originalsData = retrieve(handle, mOriginalPathsKey, &originalsSize, &type, &flags);
  if (originalsData && type == mChunkType)
    originals = SplitPaths(static_cast<const char*>(originalsData), originalsSize);
  ResolveStatePaths(chunk, features, originals);
  return mPlug->UnserializeState(chunk, 0) >= 0 ? LV2_STATE_SUCCESS : LV2_STATE_ERR_UNKNOWN;
}

namespace detail
{
namespace
{
LV2_State_Status SaveState(LV2_Handle instance, LV2_State_Store_Function store, LV2_State_Handle handle,
                           uint32_t /*flags*/, const LV2_Feature* const* features)
{
  return Of(instance).Save(store, handle, features);
}

LV2_State_Status RestoreState(LV2_Handle instance, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                              uint32_t /*flags*/, const LV2_Feature* const* features)
{
  return Of(instance).Restore(retrieve, handle, features);
}

const LV2_State_Interface kStateInterface = {&SaveState, &RestoreState};
} // namespace

void ConnectPort(LV2_Handle instance, uint32_t port, void* data) { Of(instance).ConnectPort(port, data); }
void Activate(LV2_Handle instance) { Of(instance).Activate(); }
void Run(LV2_Handle instance, uint32_t nFrames) { Of(instance).Run(nFrames); }
void Deactivate(LV2_Handle) {}
void Cleanup(LV2_Handle instance) { delete &Of(instance); }

const void* ExtensionData(const char* uri)
{
  return uri && std::strcmp(uri, LV2_STATE__interface) == 0 ? &kStateInterface : nullptr;
}
} // namespace detail
} // namespace lv2
