// A small plug-in for the host's tests: two outputs that carry a running frame count (left)
// and its negative (right), a record of the block sizes, resets and parameter changes.
#pragma once

#include "kit/iplug/IPlugAPP.h"

#include <vector>

namespace apphosttest
{
constexpr const char* kProductName = "HostTest";

class HostTestPlug : public iplug::IPlugAPP
{
public:
  static constexpr int kNumParams = 2;
  static constexpr size_t kMaxRecordedBlocks = 4096;

  explicit HostTestPlug(const iplug::InstanceInfo& info);
  ~HostTestPlug() override;

  void OnParamChange(int paramIdx, iplug::EParamSource source, int sampleOffset) override;
  void OnReset() override;
  void OnActivate(bool active) override { mActivations.push_back(active); }
  void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override;

  std::vector<int> mParamChanges;
  std::vector<std::pair<double, int>> mResets; // rate, block size
  std::vector<bool> mActivations;
  std::vector<int> mBlockSizes; // reserved up front: filled on the audio thread
  long mFrame = 0;
  bool mConstantOutput = false; // 1.0 on both outputs instead of the frame count
};

// The plug-in the last MakePlug made, until it is deleted.
extern HostTestPlug* gLastPlug;
extern int gPlugsDeleted;
} // namespace apphosttest
