#include "HostTestPlug.h"

namespace apphosttest
{
HostTestPlug* gLastPlug = nullptr;
int gPlugsDeleted = 0;

namespace
{
iplug::Config MakeConfig()
{
  iplug::Config config;
  config.nParams = HostTestPlug::kNumParams;
  config.nPresets = 1;
  config.channelIOStr = "0-2";
  config.pluginName = kProductName;
  config.productName = kProductName;
  config.plugType = iplug::kInstrument;
  config.plugWidth = 400;
  config.plugHeight = 300;
  return config;
}
} // namespace

HostTestPlug::HostTestPlug(const iplug::InstanceInfo& info)
  : IPlugAPP(info, MakeConfig())
{
  GetParam(0)->InitDouble("A", 1., 0., 10., 0.1);
  GetParam(1)->InitBool("B", true);
  mBlockSizes.reserve(kMaxRecordedBlocks);
}

HostTestPlug::~HostTestPlug()
{
  ++gPlugsDeleted;
  if (gLastPlug == this)
    gLastPlug = nullptr;
}

void HostTestPlug::OnParamChange(int paramIdx, iplug::EParamSource, int) { mParamChanges.push_back(paramIdx); }

void HostTestPlug::OnReset() { mResets.emplace_back(GetSampleRate(), GetBlockSize()); }

void HostTestPlug::ProcessBlock(iplug::sample**, iplug::sample** outputs, int nFrames)
{
  if (mBlockSizes.size() < kMaxRecordedBlocks)
    mBlockSizes.push_back(nFrames);
  for (int i = 0; i < nFrames; ++i, ++mFrame)
  {
    outputs[0][i] = mConstantOutput ? 1. : static_cast<double>(mFrame);
    outputs[1][i] = mConstantOutput ? 1. : -static_cast<double>(mFrame);
  }
}
} // namespace apphosttest

iplug::IPlugAPIBase* iplug::MakePlug(const iplug::InstanceInfo& info)
{
  auto* plug = new apphosttest::HostTestPlug(info);
  apphosttest::gLastPlug = plug;
  return plug;
}
