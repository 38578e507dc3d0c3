#include "kit/iplug/IPlugAUv3.h"

namespace iplug
{
IPlugAUv3::IPlugAUv3(const InstanceInfo&, const Config& config)
  : IPlugAPIBase(config)
  , IPlugProcessor(config)
{
}

IPlugAUv3::~IPlugAUv3() = default;

void IPlugAUv3::BeginInformHostOfParamChangeFromUI(int paramIdx)
{
  if (mHostSink && GetParam(paramIdx))
    mHostSink->BeginEdit(paramIdx);
}

void IPlugAUv3::SendParameterValueFromUI(int paramIdx, double normalizedValue)
{
  IPlugAPIBase::SendParameterValueFromUI(paramIdx, normalizedValue);
  if (mHostSink && GetParam(paramIdx))
    mHostSink->SetValue(paramIdx, GetParam(paramIdx)->Value());
}

void IPlugAUv3::EndInformHostOfParamChangeFromUI(int paramIdx)
{
  if (mHostSink && GetParam(paramIdx))
    mHostSink->EndEdit(paramIdx);
}
} // namespace iplug
