// A small plug-in built as an audio unit for the kit's audio-unit tests: it records what the
// audio unit asks of it, and can refuse view sizes.
#pragma once

#include "kit/iplug/IPlugAUv3.h"

#include <utility>
#include <vector>

namespace kittest
{
class AuTestPlug : public iplug::IPlugAUv3
{
public:
  explicit AuTestPlug(bool hostResize = true);

  bool OnHostRequestingSupportedViewConfiguration(int width, int height) override;
  void OnHostSelectedViewConfiguration(int width, int height) override { mSelected.emplace_back(width, height); }
  void OnParentWindowResize(int width, int height) override;
  void OnParamChange(int paramIdx) override { mParamChanges.push_back(paramIdx); }
  void ProcessBlock(double**, double**, int) override {}

  // Sizes with a width above this are refused.
  int mMaxSupportedWidth = 100000;
  std::vector<std::pair<int, int>> mAsked;
  std::vector<std::pair<int, int>> mSelected;
  std::vector<std::pair<int, int>> mParentResizes;
  std::vector<int> mParamChanges;
};
} // namespace kittest
