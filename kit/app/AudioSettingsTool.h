// The desktop's audio settings tool, which the Preferences dialog's "Config..." button starts:
// the first of pavucontrol, qpwgraph and qjackctl found on the PATH, started directly (no
// shell, no arguments) and not waited for.
#pragma once

#include "kit/app/AppDevices.h"

#include <string>
#include <vector>

namespace iplug
{

// The tools in the order they are looked for.
const std::vector<std::string>& AudioSettingsToolNames();
// The full path of the first tool found in the folders of path (a PATH-style list); empty
// when none is there.
std::string FindAudioSettingsTool(const std::string& path);
// Starts the tool found on $PATH.
AppDeviceLayer::ToolLaunch LaunchAudioSettingsTool();

} // namespace iplug
