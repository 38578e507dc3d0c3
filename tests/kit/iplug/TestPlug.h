// A small plug-in for the kit's tests: three parameters of each kind, a record of the calls
// the kit makes into it, and a tone on its outputs.
#pragma once

#include "kit/iplug/IPlugAPP.h"

#include <string>
#include <utility>
#include <vector>

namespace kittest
{
enum ETestParams
{
  kGain = 0, // 0 .. 100 %, step 0.01
  kFreq,     // 20 .. 2000 Hz, exponential
  kMode,     // enumeration of three texts
  kSwitch,   // on/off
  kNumTestParams
};

constexpr double kGainDefault = 50.;
constexpr double kFreqDefault = 110.;
constexpr int kModeDefault = 1;

class TestPlug : public iplug::IPlugAPP
{
public:
  explicit TestPlug(const iplug::InstanceInfo& info);

  void OnParamChange(int paramIdx, iplug::EParamSource source, int sampleOffset) override;
  bool OnMessage(int msgTag, int ctrlTag, int dataSize, const void* pData) override;
  void OnIdle() override { ++mIdleCalls; }
  void OnReset() override { mResetRates.push_back(GetSampleRate()); }
  void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) override;
  // Writes the value 1 + channel to every connected output channel, and counts the frames.
  void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override;

  std::vector<std::pair<int, iplug::EParamSource>> mParamChanges;
  std::vector<std::pair<int, std::string>> mMessages;
  std::vector<std::pair<int, double>> mSentValues;
  std::vector<double> mResetRates;
  int mIdleCalls = 0;
  long mFramesProcessed = 0;
};
} // namespace kittest
