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
    char program[] = "xdg-open";
    std::string argument = target;
    char* argv[] = {program, argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0)
      return false;
    // The opener may run as long as the application it starts; reap it aside so that
    // neither the caller waits nor a zombie stays behind.
    std::thread([pid] {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
      {
      }
    }).detach();
    return true;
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

} // namespace cocoa
