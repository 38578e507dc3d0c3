#include "kit/iplug/IPlugAPP.h"

namespace iplug
{
IPlugAPP::IPlugAPP(const InstanceInfo&, const Config& config)
  : IPlugAPIBase(config)
  , IPlugProcessor(config)
{
  SetBlockSize(kAppBlockSize);
  CreateTimer();
}

IPlugAPP::~IPlugAPP() = default;

void IPlugAPP::SetActive(bool active)
{
  if (mActive.exchange(active, std::memory_order_relaxed) != active)
    OnActivate(active);
}
} // namespace iplug
