#include "kit/iplug/IPlugAPIBase.h"

namespace iplug
{
IPlugAPIBase::IPlugAPIBase(const Config& config)
  : IPluginBase(config)
  , mPageEvents(config.nParams)
{
}

IPlugAPIBase::~IPlugAPIBase()
{
  if (mTimer)
    mTimer->Stop();
}

void IPlugAPIBase::SendArbitraryMsgFromUI(int msgTag, int ctrlTag, int dataSize, const void* pData)
{
  OnMessage(msgTag, ctrlTag, dataSize, pData);
}

bool IPlugAPIBase::EditorResizeFromUI(int viewWidth, int viewHeight, bool needsPlatformResize)
{
  return needsPlatformResize ? EditorResize(viewWidth, viewHeight) : true;
}

void IPlugAPIBase::CreateTimer()
{
  if (mTimer)
    return;
  mTimer = Timer::Create([this](Timer& timer) { OnTimer(timer); }, kIdleTimerIntervalMs);
}

void IPlugAPIBase::OnTimer(Timer&)
{
  mPageEvents.Drain([this](int paramIdx, double value) { SendParameterValueFromDelegate(paramIdx, value, true); },
                    [this](const IMidiMsg& msg) { SendMidiMsgFromDelegate(msg); });
  OnIdle();
}
} // namespace iplug
