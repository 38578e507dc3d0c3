// IPluginBase: the plug-in's configuration, its state as bytes (the parameter values and
// whatever the plug-in adds) and its one preset.
#pragma once

#include "kit/iplug/IByteChunk.h"
#include "kit/iplug/IPlugStructs.h"
#include "kit/iplug/WebViewEditorDelegate.h"
#include "kit/wdl/wdlstring.h"

#include <vector>

namespace iplug
{
class IPluginBase : public WebViewEditorDelegate
{
public:
  explicit IPluginBase(const Config& config);
  ~IPluginBase() override;

  // Appends each parameter's value as a little-endian double, in index order. True when the
  // chunk holds any bytes afterwards.
  bool SerializeParams(IByteChunk& chunk) const;
  // From startPos, takes 8 bytes per parameter in index order as its value. A value that is
  // not a finite number is replaced by the parameter's default; every value passes through
  // the parameter's constraint before it is stored. Stops with the result -1 at the first
  // value that is not whole inside the chunk (the values before keep their new values, the
  // others their old ones); a negative startPos reads nothing and is returned as it is. In
  // every case it then calls OnParamReset(kPresetRecall). Otherwise returns the position
  // after the last value.
  int UnserializeParams(const IByteChunk& chunk, int startPos);

  // The plug-in's whole state; by default the parameter values.
  virtual bool SerializeState(IByteChunk& chunk) const { return SerializeParams(chunk); }
  // Reads a state that begins at startPos; returns the position after it, or a negative
  // number when it failed.
  virtual int UnserializeState(const IByteChunk& chunk, int startPos) { return UnserializeParams(chunk, startPos); }

  // Presets hold whole states. The first restore of a preset captures the current state
  // into it (the preset is then defined); later restores read it back. False for an index
  // outside the presets and when reading the preset's state failed (result below 1).
  bool RestorePreset(int idx);
  int NPresets() const { return static_cast<int>(mPresets.size()); }
  bool PresetIsDefined(int idx) const;

  const char* GetPluginName() const { return mConfig.pluginName; }
  const char* GetProductName() const { return mConfig.productName; }
  const char* GetMfrName() const { return mConfig.mfrName; }
  int GetPluginVersion() const { return mConfig.vendorVersion; }
  // "major.minor.bugfix".
  void GetPluginVersionStr(WDL_String& str) const;
  bool IsInstrument() const { return mConfig.plugType == kInstrument; }
  bool GetHostResizeEnabled() const { return mConfig.plugHostResize; }
  const char* GetBundleID() const { return mConfig.bundleID; }
  const Config& GetConfig() const { return mConfig; }

private:
  struct Preset
  {
    bool mDefined = false;
    IByteChunk mChunk;
  };

  Config mConfig;
  std::vector<Preset> mPresets;
};
} // namespace iplug
