// OndavelAudioUnit: the instrument's audio unit. Before the framework's audio unit asks the
// instrument about a view size, it drops every size that is not sound: a size is sound when
// it is 0 x 0 (the host's "any size"), or when both sides are finite, at least 1 and at most
// the largest int. Dropped sizes are missing from the answer, and a dropped choice is not
// passed on; neither is reported.
#pragma once

#include "kit/auv3/IPlugAUAudioUnit.h"

using IPlugAUAudioUnit_vOndavel = auv3::IPlugAUAudioUnit;

class OndavelAudioUnit final : public IPlugAUAudioUnit_vOndavel
{
public:
  using IPlugAUAudioUnit_vOndavel::IPlugAUAudioUnit_vOndavel;

  // Each sound configuration is asked about alone, so equal configurations at different
  // positions are each answered at their own position.
  auv3::IndexSet SupportedViewConfigurations(const auv3::ViewConfigurationArray& configurations) override;
  void SelectViewConfiguration(const auv3::AUAudioUnitViewConfiguration* configuration) override;
};
