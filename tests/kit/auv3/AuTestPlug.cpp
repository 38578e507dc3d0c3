#include "AuTestPlug.h"

namespace kittest
{
namespace
{
iplug::Config MakeConfig(bool hostResize)
{
  iplug::Config config;
  config.nParams = 2;
  config.pluginName = "AuTest";
  config.plugType = iplug::kInstrument;
  config.plugHasUI = true;
  config.plugWidth = 1328;
  config.plugHeight = 747;
  config.plugHostResize = hostResize;
  return config;
}
} // namespace

AuTestPlug::AuTestPlug(bool hostResize)
  : IPlugAUv3(iplug::InstanceInfo{}, MakeConfig(hostResize))
{
  GetParam(0)->InitDouble("Gain", 50., 0., 100., 0.01, "%");
  GetParam(1)->InitBool("Switch", false);
}

bool AuTestPlug::OnHostRequestingSupportedViewConfiguration(int width, int height)
{
  mAsked.emplace_back(width, height);
  return width <= mMaxSupportedWidth;
}

void AuTestPlug::OnParentWindowResize(int width, int height)
{
  mParentResizes.emplace_back(width, height);
  IPlugAUv3::OnParentWindowResize(width, height);
}
} // namespace kittest

iplug::IPlugAPIBase* iplug::MakePlug(const iplug::InstanceInfo&) { return new kittest::AuTestPlug(); }
