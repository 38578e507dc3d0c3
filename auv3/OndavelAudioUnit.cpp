#include "auv3/OndavelAudioUnit.h"

#include <cmath>

namespace
{
// The smallest side of a sized configuration.
constexpr double kMinSide = 1.0;

bool IsSoundViewConfiguration(const auv3::AUAudioUnitViewConfiguration* configuration)
{
  if (!configuration)
    return false;
  const double w = configuration->width;
  const double h = configuration->height;
  if (w == 0.0 && h == 0.0)
    return true;
  return std::isfinite(w) && std::isfinite(h) && w >= kMinSide && h >= kMinSide && w <= auv3::kIntMaxAsDouble &&
         h <= auv3::kIntMaxAsDouble;
}
} // namespace

auv3::IndexSet OndavelAudioUnit::SupportedViewConfigurations(const auv3::ViewConfigurationArray& configurations)
{
  auv3::IndexSet supported;
  for (std::size_t i = 0; i < configurations.size(); ++i)
  {
    if (!IsSoundViewConfiguration(configurations[i]))
      continue;
    if (IPlugAUAudioUnit_vOndavel::SupportedViewConfigurations({configurations[i]}).ContainsIndex(0))
      supported.AddIndex(i);
  }
  return supported;
}

void OndavelAudioUnit::SelectViewConfiguration(const auv3::AUAudioUnitViewConfiguration* configuration)
{
  if (IsSoundViewConfiguration(configuration))
    IPlugAUAudioUnit_vOndavel::SelectViewConfiguration(configuration);
}
