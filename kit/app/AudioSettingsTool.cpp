#include "kit/app/AudioSettingsTool.h"
#include "kit/cocoa/CocoaWorkspace.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace iplug
{

const std::vector<std::string>& AudioSettingsToolNames()
{
  static const std::vector<std::string> names = {"pavucontrol", "qpwgraph", "qjackctl"};
  return names;
}

std::string FindAudioSettingsTool(const std::string& path)
{
  for (const std::string& name : AudioSettingsToolNames())
  {
    std::istringstream folders(path);
    std::string folder;
    while (std::getline(folders, folder, ':'))
    {
      // An empty entry would mean the working folder, which is no place to start a tool from.
      if (folder.empty() || folder[0] != '/')
        continue;
      const std::string candidate = folder + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
  }
  return {};
}

AppDeviceLayer::ToolLaunch LaunchAudioSettingsTool()
{
  const char* path = std::getenv("PATH");
  const std::string program = FindAudioSettingsTool(path ? path : "");
  if (program.empty())
    return AppDeviceLayer::ToolLaunch::kNotInstalled;
  return cocoa::SpawnDetached(program, {}) ? AppDeviceLayer::ToolLaunch::kStarted : AppDeviceLayer::ToolLaunch::kFailed;
}

} // namespace iplug
