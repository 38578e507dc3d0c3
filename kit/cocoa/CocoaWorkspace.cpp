#include "kit/cocoa/CocoaWorkspace.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace cocoa
{
namespace
{

class XdgOpenWorkspace final : public Workspace
{
public:
  bool OpenURL(const std::string& target) override
  {
    if (!IsOpenableTarget(target))
      return false;
    return SpawnDetached("xdg-open", {target});
  }
};

std::unique_ptr<Workspace>& SharedSlot()
{
  static std::unique_ptr<Workspace> workspace = std::make_unique<XdgOpenWorkspace>();
  return workspace;
}

} // namespace

bool IsOpenableTarget(const std::string& target)
{
  return !target.empty() && target.find('\0') == std::string::npos && target[0] != '-';
}

Workspace& Workspace::Shared() { return *SharedSlot(); }

void Workspace::SetShared(std::unique_ptr<Workspace> workspace)
{
  SharedSlot() = workspace ? std::move(workspace) : std::make_unique<XdgOpenWorkspace>();
}

bool SpawnDetached(const std::string& program, const std::vector<std::string>& arguments)
{
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
    return false;
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
  }).detach();
  return true;
}

} // namespace cocoa
