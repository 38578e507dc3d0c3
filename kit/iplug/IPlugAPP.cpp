#include "kit/iplug/IPlugAPP.h"

namespace iplug
{
IPlugAPP::IPlugAPP(const InstanceInfo& info, const Config& config)
  : IPlugAPIBase(config)
  , IPlugProcessor(config)
  , mAppHost(info.pAppHost)
{
  SetBlockSize(kAppBlockSize);
  CreateTimer();
}

IPlugAPP::~IPlugAPP() = default;
} // namespace iplug
