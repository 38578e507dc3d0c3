// Opening an address or a file in the user's default application. The real workspace starts
// `xdg-open` directly (posix_spawn) with the target as its one argument, never through a
// shell, and does not wait for it; tests put a recording workspace in its place at start-up.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace cocoa
{

class Workspace
{
public:
  virtual ~Workspace() = default;
  // False when the target was refused or the opener could not be started.
  virtual bool OpenURL(const std::string& target) = 0;

  static Workspace& Shared();
  static void SetShared(std::unique_ptr<Workspace> workspace);
};

// Starts `program` (a name found on PATH, or a path) with `arguments` directly, never through a
// shell, and does not wait for it: a thread of its own reaps it when it ends, so no zombie
// stays behind. False when it could not be started.
bool SpawnDetached(const std::string& program, const std::vector<std::string>& arguments);

// Targets the opener takes: not empty, no NUL, not starting with "-" (it would read as an
// option of the opener).
bool IsOpenableTarget(const std::string& target);

} // namespace cocoa
