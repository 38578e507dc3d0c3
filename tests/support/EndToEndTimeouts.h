// How long the end-to-end tests wait for the program or a web view before they call a step
// failed, and how often they look. Generous, since the machine may be busy with other builds;
// a wait ends as soon as what it waits for has happened.
#pragma once

#include <chrono>
#include <thread>

namespace ondavel_e2e
{
// The program starts and shows its window with the page's controls (or, in screenshot mode,
// has written its picture and exited).
constexpr auto kWindowTimeout = std::chrono::seconds(60);
// A web view loads a page and runs a test's script on it to the end.
constexpr auto kPageTimeout = std::chrono::seconds(90);
// What the user did shows: a value on the page, a panel or dialog opened or closed.
constexpr auto kShowTimeout = std::chrono::seconds(15);
// A file the program writes appears or holds the new value (the autosave, a probe's answer).
// The autosave is written at most once a second of the program's processor time, which runs
// slower than the clock whenever the program is not busy.
constexpr auto kFileTimeout = std::chrono::seconds(10);
// The program ends once it is asked to quit.
constexpr auto kQuitTimeout = std::chrono::seconds(15);
constexpr auto kPollInterval = std::chrono::milliseconds(50);

// Looks every kPollInterval until condition() holds or timeout has passed; whether it held.
// Once it holds it is not asked again (asking may take what it found, such as an exit status).
template <class Condition>
bool WaitFor(Condition condition, std::chrono::steady_clock::duration timeout)
{
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!condition())
  {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::sleep_for(kPollInterval);
  }
  return true;
}
} // namespace ondavel_e2e
