// A small plug-in for the kit's tests, made by MakePlug wherever a host makes one: four
// parameters of different kinds, a record of the calls the kit makes into it, and a known
// signal on its outputs.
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
constexpr const char* kProductName = "KitTest";

class TestPlug : public iplug::IPlugAPP
{
public:
  // What ProcessBlock writes on every connected output channel.
  enum class EOutput
  {
    kChannelNumber, // 1 + the channel's index
    kFrameCount,    // the running frame count, negated on odd channels: frames follow on
    kOne,           // 1.0 everywhere
  };
  static constexpr size_t kMaxRecordedBlocks = 4096;

  explicit TestPlug(const iplug::InstanceInfo& info);
  ~TestPlug() override;

  void OnParamChange(int paramIdx, iplug::EParamSource source, int sampleOffset) override;
  bool OnMessage(int msgTag, int ctrlTag, int dataSize, const void* pData) override;
  void OnIdle() override { ++mIdleCalls; }
  void OnReset() override { mResets.emplace_back(GetSampleRate(), GetBlockSize()); }
  void OnActivate(bool active) override { mActivations.push_back(active); }
  // Records the value, then sends it on as the base does.
  void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) override;
  void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override;

  // True when the record holds one change of each parameter, in index order, from source.
  bool ChangedEveryParamOnceFrom(iplug::EParamSource source) const;

  EOutput mOutput = EOutput::kChannelNumber; // set before audio runs
  std::vector<std::pair<int, iplug::EParamSource>> mParamChanges;
  std::vector<std::pair<int, std::string>> mMessages;
  std::vector<std::pair<int, double>> mSentValues;
  std::vector<std::pair<double, int>> mResets; // rate, block size
  std::vector<bool> mActivations;
  std::vector<int> mBlockSizes; // reserved up front: filled on the audio thread
  int mIdleCalls = 0;
  long mFramesProcessed = 0;
};

// The plug-in the last MakePlug made, until it is deleted, and how many were deleted.
extern TestPlug* gLastPlug;
extern int gPlugsDeleted;
} // namespace kittest
