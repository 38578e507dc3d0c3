#include "tests/app/ProgramRun.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "instrument/Ondavel.h"
#include "kit/iplug/HeadlessHost.h"
#include "tests/support/EndToEndTimeouts.h"

extern char** environ;

namespace ondavel_e2e
{
namespace
{
const char* Program()
{
  const char* program = getenv("ONDAVEL_PROGRAM");
  return program ? program : "Ondavel";
}
} // namespace

pid_t Start(const std::vector<std::string>& args)
{
  std::vector<char*> argv{const_cast<char*>(Program())};
  for (const auto& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, Program(), nullptr, nullptr, argv.data(), environ) != 0)
    return -1;
  return pid;
}

int WaitForExit(pid_t pid, Clock::duration timeout)
{
  const auto end = Clock::now() + timeout;
  int status = 0;
  while (Clock::now() < end)
  {
    if (waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(kPollInterval);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

std::string Output(const char* command)
{
  std::string out;
  if (FILE* pipe = popen(command, "r"))
  {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
      out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

std::filesystem::path TempFolder()
{
  char pattern[] = "/tmp/ondavel-e2e-XXXXXX";
  return mkdtemp(pattern);
}

void WriteAutosave(std::initializer_list<std::pair<int, double>> values)
{
  iplug::HeadlessHost host;
  auto& plug = static_cast<Ondavel&>(host.Plug());
  for (const auto& [paramIdx, value] : values)
  {
    plug.GetParam(paramIdx)->Set(value);
    plug.OnParamChange(paramIdx);
  }
  WDL_String path;
  plug.GetAutoStatePath(path);
  plug.SaveProjectToPath(path.Get());
}

double AutosavedValue(int paramIdx)
{
  iplug::HeadlessHost host;
  auto& plug = static_cast<Ondavel&>(host.Plug());
  WDL_String path;
  plug.GetAutoStatePath(path);
  if (!std::filesystem::exists(path.Get()))
    return NAN;
  plug.LoadProjectFromPath(path.Get());
  return plug.GetParam(paramIdx)->Value();
}
} // namespace ondavel_e2e
