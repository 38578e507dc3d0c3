// Running the real program in end-to-end tests: starting it (found through ONDAVEL_PROGRAM),
// waiting for its exit, reading a command's output, and writing and reading the autosave it
// restores at start and keeps while it runs.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace ondavel_e2e
{
using Clock = std::chrono::steady_clock;

pid_t Start(const std::vector<std::string>& args);
// The exit status, or -1 when the program did not end in time (it is then killed).
int WaitForExit(pid_t pid, Clock::duration timeout);
std::string Output(const char* command);
std::filesystem::path TempFolder();

// An autosave holding the default state with these parameters set to their own values.
void WriteAutosave(std::initializer_list<std::pair<int, double>> values);
// A parameter's value in the autosave the program left (NaN without a readable autosave).
double AutosavedValue(int paramIdx);
} // namespace ondavel_e2e
