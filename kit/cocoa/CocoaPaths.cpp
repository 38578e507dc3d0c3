#include "kit/cocoa/CocoaPaths.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

extern char** environ;

namespace cocoa
{
namespace
{

std::string HomeFolder()
{
  const char* home = std::getenv("HOME");
  return home ? home : "";
}

bool IsFolder(const std::string& path)
{
  struct stat info
  {
  };
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The first line that `xdg-user-dir DESKTOP` prints, or empty when it cannot run.
std::string AskXdgUserDir()
{
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0)
    return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
  char program[] = "xdg-user-dir";
  char which[] = "DESKTOP";
  char* argv[] = {program, which, nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  std::string answer;
  if (spawned == 0)
  {
    char buffer[256];
    ssize_t count = 0;
    while ((count = read(pipeEnds[0], buffer, sizeof buffer)) > 0 || (count < 0 && errno == EINTR))
      if (count > 0)
        answer.append(buffer, static_cast<std::size_t>(count));
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      answer.clear();
  }
  close(pipeEnds[0]);
  const std::size_t lineEnd = answer.find('\n');
  if (lineEnd != std::string::npos)
    answer.resize(lineEnd);
  return answer;
}

} // namespace

std::string ConfigFolder()
{
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/')
    return config;
  return HomeFolder() + "/.config";
}

std::string DesktopFolder()
{
  const std::string answer = AskXdgUserDir();
  if (!answer.empty() && answer[0] == '/')
    return answer;
  return HomeFolder() + "/Desktop";
}

std::string ResourceFolder()
{
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&ResourceFolder), &info) && info.dli_fname)
  {
    std::error_code error;
    const std::filesystem::path module = std::filesystem::canonical(info.dli_fname, error);
    if (!error && IsFolder((module.parent_path() / "web").string()))
      return module.parent_path().string();
  }
  return ONDAVEL_INSTALL_DATADIR "/ondavel";
}

std::string ProgramName() { return program_invocation_short_name; }

} // namespace cocoa
