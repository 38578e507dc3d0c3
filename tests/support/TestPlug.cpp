#include "tests/support/TestPlug.h"

namespace kittest
{
TestPlug* gLastPlug = nullptr;
int gPlugsDeleted = 0;

namespace
{
iplug::Config MakeConfig()
{
  iplug::Config config;
  config.nParams = kNumTestParams;
  config.nPresets = 1;
  config.channelIOStr = "0-2";
  config.pluginName = kProductName;
  config.productName = kProductName;
  config.vendorVersion = 0x1000A;
  config.plugType = iplug::kInstrument;
  config.plugWidth = 1328;
  config.plugHeight = 747;
  return config;
}
} // namespace

TestPlug::TestPlug(const iplug::InstanceInfo& info)
  : IPlugAPP(info, MakeConfig())
{
  GetParam(kGain)->InitDouble("Gain", kGainDefault, 0., 100., 0.01, "%");
  GetParam(kFreq)->InitFrequency("Freq", kFreqDefault, 20., 2000., 0.1);
  GetParam(kMode)->InitEnum("Mode", kModeDefault, {"A", "B", "C"});
  GetParam(kSwitch)->InitBool("Switch", false);
  mBlockSizes.reserve(kMaxRecordedBlocks);
}

TestPlug::~TestPlug()
{
  ++gPlugsDeleted;
  if (gLastPlug == this)
    gLastPlug = nullptr;
}

void TestPlug::OnParamChange(int paramIdx, iplug::EParamSource source, int)
{
  mParamChanges.emplace_back(paramIdx, source);
}

bool TestPlug::OnMessage(int msgTag, int, int dataSize, const void* pData)
{
  mMessages.emplace_back(msgTag, std::string(static_cast<const char*>(pData), static_cast<size_t>(dataSize)));
  return true;
}

void TestPlug::SendParameterValueFromDelegate(int paramIdx, double value, bool normalized)
{
  mSentValues.emplace_back(paramIdx, value);
  IPlugAPP::SendParameterValueFromDelegate(paramIdx, value, normalized);
}

bool TestPlug::ChangedEveryParamOnceFrom(iplug::EParamSource source) const
{
  if (mParamChanges.size() != static_cast<size_t>(kNumTestParams))
    return false;
  for (size_t i = 0; i < mParamChanges.size(); ++i)
    if (mParamChanges[i] != std::make_pair(static_cast<int>(i), source))
      return false;
  return true;
}

void TestPlug::ProcessBlock(iplug::sample**, iplug::sample** outputs, int nFrames)
{
  if (mBlockSizes.size() < kMaxRecordedBlocks)
    mBlockSizes.push_back(nFrames);
  const int nOut = NChannelsConnected(iplug::kOutput);
  for (int c = 0; c < nOut; ++c)
    for (int i = 0; i < nFrames; ++i)
    {
      const double frame = static_cast<double>(mFramesProcessed + i);
      switch (mOutput)
      {
        case EOutput::kChannelNumber: outputs[c][i] = 1. + c; break;
        case EOutput::kFrameCount: outputs[c][i] = c % 2 == 0 ? frame : -frame; break;
        case EOutput::kOne: outputs[c][i] = 1.; break;
      }
    }
  mFramesProcessed += nFrames;
}
} // namespace kittest

iplug::IPlugAPIBase* iplug::MakePlug(const iplug::InstanceInfo& info)
{
  auto* plug = new kittest::TestPlug(info);
  kittest::gLastPlug = plug;
  return plug;
}
