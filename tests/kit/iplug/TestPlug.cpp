/*
 * Builds a small instrument plug-in on IPlugAPP for the kit's tests and records each callback the
 * kit makes into it in public vectors the tests read.
 */
#include "TestPlug.h"

namespace kittest
{
namespace
{
// No inputs and two outputs ("0-2"), one preset, and one parameter slot per ETestParams entry.
iplug::Config MakeConfig()
{
  iplug::Config config;
  config.nParams = kNumTestParams;
  config.nPresets = 1;
  config.channelIOStr = "0-2";
  config.pluginName = "KitTest";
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
}

void TestPlug::OnParamChange(int paramIdx, iplug::EParamSource source, int)
{
  mParamChanges.emplace_back(paramIdx, source);
}

// The text keeps all dataSize bytes, embedded zeros included, and returning true reports the
// message as handled.
bool TestPlug::OnMessage(int msgTag, int, int dataSize, const void* pData)
{
  mMessages.emplace_back(msgTag, std::string(static_cast<const char*>(pData), static_cast<size_t>(dataSize)));
  return true;
}

void TestPlug::SendParameterValueFromDelegate(int paramIdx, double value, bool)
{
  mSentValues.emplace_back(paramIdx, value);
}

// Only connected outputs are written, channel c with 1 + c, so two outputs read 1 and 2.
void TestPlug::ProcessBlock(iplug::sample**, iplug::sample** outputs, int nFrames)
{
  const int nOut = NChannelsConnected(iplug::kOutput);
  for (int c = 0; c < nOut; ++c)
    for (int i = 0; i < nFrames; ++i)
      outputs[c][i] = 1. + c;
  mFramesProcessed += nFrames;
}
} // namespace kittest

iplug::IPlugAPIBase* iplug::MakePlug(const iplug::InstanceInfo& info)
{
  return new kittest::TestPlug(info);
}
