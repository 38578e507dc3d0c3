// IPlugAPP: the base of a plug-in built as the standalone application. It starts the idle
// timer and sets a processing block size of 512 frames; the application's host object
// (InstanceInfo::pAppHost) drives it: it names itself as the host, activates the plug-in once
// the defaults are applied, and forwards the MIDI that arrives to the page.
#pragma once

#include "kit/iplug/IPlugAPIBase.h"
#include "kit/iplug/IPlugProcessor.h"
#include "kit/wdl/wdlstring.h"

#include <atomic>

namespace iplug
{
class IPlugAPP : public IPlugAPIBase, public IPlugProcessor
{
public:
  static constexpr int kAppBlockSize = 512;

  IPlugAPP(const InstanceInfo& info, const Config& config);
  ~IPlugAPP() override;

  // The host's name ("standalone" in the application); empty until the host sets it.
  void SetHost(const char* name) { mHostName.Set(name); }
  const char* GetHostName() const { return mHostName.Get(); }

  // Activation: OnActivate runs when the state changes.
  void SetActive(bool active);
  virtual void OnActivate(bool /*active*/) {}

private:
  WDL_String mHostName;
  std::atomic<bool> mActive{false};
};
} // namespace iplug
