// IPlugAPP: the base of a plug-in built as the standalone application. It starts the idle
// timer and sets a processing block size of 512 frames; the application's host object
// (InstanceInfo::pAppHost) drives it.
#pragma once

#include "kit/iplug/IPlugAPIBase.h"
#include "kit/iplug/IPlugProcessor.h"

namespace iplug
{
class IPlugAPP : public IPlugAPIBase, public IPlugProcessor
{
public:
  static constexpr int kAppBlockSize = 512;

  IPlugAPP(const InstanceInfo& info, const Config& config);
  ~IPlugAPP() override;

  void* GetAppHost() const { return mAppHost; }

private:
  void* mAppHost;
};
} // namespace iplug
