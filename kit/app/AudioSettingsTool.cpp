#include "kit/app/AudioSettingsTool.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <thread>

extern char** environ;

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

bool LaunchAudioSettingsTool()
{
  const char* path = std::getenv("PATH");
  std::string program = FindAudioSettingsTool(path ? path : "");
  if (program.empty())
    return false;
  char* argv[] = {program.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
    return false;
  // The tool runs as long as the user keeps it open; reap it aside so no zombie stays behind.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
  }).detach();
  return true;
}

} // namespace iplug
