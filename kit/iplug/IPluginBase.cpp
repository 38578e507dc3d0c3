#include "kit/iplug/IPluginBase.h"

#include <cmath>

namespace iplug
{
namespace
{
constexpr int kVersionMajorShift = 16;
constexpr int kVersionMinorShift = 8;
constexpr int kVersionPartMask = 0xFF;
constexpr int kVersionMajorMask = 0xFFFF;
} // namespace

IPluginBase::IPluginBase(const Config& config)
  : WebViewEditorDelegate(config.nParams)
  , mConfig(config)
  , mPresets(static_cast<size_t>(config.nPresets > 0 ? config.nPresets : 0))
{
  SetEditorSize(config.plugWidth, config.plugHeight);
  SetSizeConstraints(config.plugMinWidth, config.plugMaxWidth, config.plugMinHeight, config.plugMaxHeight);
}

IPluginBase::~IPluginBase() = default;

bool IPluginBase::SerializeParams(IByteChunk& chunk) const
{
  for (int i = 0; i < NParams(); ++i)
  {
    const double value = GetParam(i)->Value();
    chunk.Put(&value);
  }
  return chunk.Size() > 0;
}

int IPluginBase::UnserializeParams(const IByteChunk& chunk, int startPos)
{
  int pos = startPos;
  for (int i = 0; i < NParams() && pos >= 0; ++i)
  {
    double value = 0.;
    pos = chunk.Get(&value, pos);
    if (pos >= 0)
      GetParam(i)->SetOrDefault(value);
  }
  OnParamReset(kPresetRecall);
  return pos;
}

bool IPluginBase::RestorePreset(int idx)
{
  if (idx < 0 || idx >= NPresets())
    return false;
  Preset& preset = mPresets[static_cast<size_t>(idx)];
  if (!preset.mDefined)
  {
    preset.mChunk.Clear();
    SerializeState(preset.mChunk);
    preset.mDefined = true;
    return true;
  }
  return UnserializeState(preset.mChunk, 0) >= 1;
}

bool IPluginBase::PresetIsDefined(int idx) const
{
  return idx >= 0 && idx < NPresets() && mPresets[static_cast<size_t>(idx)].mDefined;
}

void IPluginBase::GetPluginVersionStr(WDL_String& str) const
{
  constexpr int kMaxVersionLength = 32;
  const int version = mConfig.vendorVersion;
  str.SetFormatted(kMaxVersionLength, "%d.%d.%d", (version >> kVersionMajorShift) & kVersionMajorMask,
                   (version >> kVersionMinorShift) & kVersionPartMask, version & kVersionPartMask);
}
} // namespace iplug
