// The bundle's entry point: lv2_descriptor hands the host Ondavel's descriptor, whose
// instantiate makes the instrument's view controller, whose audio unit makes the instrument.
#include "auv3/lv2/OndavelLv2.h"

#include "auv3/OndavelAUViewController.h"
#include "instrument/OndavelStatePaths.h"
#include "kit/iplug/PolledTimer.h"

namespace
{
std::shared_ptr<auv3::AUViewController> MakeOndavelController() { return std::make_shared<OndavelAUViewController>(); }

bool RewriteOndavelStatePaths(const iplug::IByteChunk& in, iplug::IByteChunk& out, const lv2::PathMap& map)
{
  return OndavelMapStateSamplePath(in, out, map);
}
} // namespace

const lv2::PluginClass kOndavelLv2Class = {kOndavelLv2URI, &MakeOndavelController, &RewriteOndavelStatePaths,
                                           kOndavelLowestSampleRate};

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
  // The idle timers tick when the editor's idle polls them: the host's loop is not ours.
  static const bool timersPolled = [] {
    iplug::Timer::SetFactory(iplug::MakePolledTimerFactory());
    return true;
  }();
  (void)timersPolled;
  return index == 0 ? lv2::Descriptor<&kOndavelLv2Class>() : nullptr;
}
