// The CPU time and page faults of processes as /proc reports them, for the benchmarks that
// measure what a program and the web processes it started cost the user.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace ondavel_bench
{

// WebKit's web processes as /proc names them (names are cut to 15 characters).
constexpr const char* kWebProcessName = "WebKitWebProces";

struct ProcessStat
{
  int ppid = 0;
  std::string name;
  double cpuMs = 0; // user plus system time
  double minorFaults = 0;
};

inline std::optional<ProcessStat> ReadProcessStat(int pid)
{
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const size_t open = text.find('(');
  const size_t close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close + 2 > text.size())
    return std::nullopt;
  std::istringstream fields(text.substr(close + 2));
  std::vector<std::string> values;
  for (std::string field; fields >> field;)
    values.push_back(field);
  // After the name: state(3) ppid(4) ... minflt(10) ... utime(14) stime(15), counted from 3.
  if (values.size() < 13)
    return std::nullopt;
  ProcessStat stat;
  stat.ppid = std::stoi(values[1]);
  stat.minorFaults = std::stod(values[7]);
  stat.name = text.substr(open + 1, close - open - 1);
  stat.cpuMs = (std::stod(values[11]) + std::stod(values[12])) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
  return stat;
}

// Every process of the machine at one moment, by id.
inline std::map<int, ProcessStat> AllProcesses()
{
  std::map<int, ProcessStat> processes;
  DIR* proc = opendir("/proc");
  while (dirent* entry = proc ? readdir(proc) : nullptr)
    if (const int pid = std::atoi(entry->d_name); pid > 0)
      if (std::optional<ProcessStat> stat = ReadProcessStat(pid))
        processes[pid] = std::move(*stat);
  if (proc)
    closedir(proc);
  return processes;
}

inline bool DescendsFrom(const std::map<int, ProcessStat>& processes, int pid, int ancestor)
{
  for (auto it = processes.find(pid); it != processes.end(); it = processes.find(it->second.ppid))
    if (it->second.ppid == ancestor)
      return true;
  return false;
}

// The sums over the processes that root started (directly or not), those named name only
// when a name is given.
inline ProcessStat Descendants(int root, const char* name = nullptr)
{
  const std::map<int, ProcessStat> processes = AllProcesses();
  ProcessStat total;
  for (const auto& [pid, stat] : processes)
    if ((!name || stat.name == name) && DescendsFrom(processes, pid, root))
    {
      total.cpuMs += stat.cpuMs;
      total.minorFaults += stat.minorFaults;
    }
  return total;
}

inline double DescendantsCpuMs(int root, const char* name = nullptr) { return Descendants(root, name).cpuMs; }

inline ProcessStat Process(int pid) { return ReadProcessStat(pid).value_or(ProcessStat{}); }

inline double ProcessCpuMs(int pid) { return Process(pid).cpuMs; }

} // namespace ondavel_bench
