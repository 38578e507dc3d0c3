#include "kit/iplug/IPlugAUv3.h"

namespace iplug
{
IPlugAUv3::IPlugAUv3(const InstanceInfo&, const Config& config)
  : IPlugAPIBase(config)
  , IPlugProcessor(config)
{
}

IPlugAUv3::~IPlugAUv3() = default;
} // namespace iplug
