// The backend of Timer for a process whose main loop is not ours (a plug-in's editor in a
// host): timers tick only when the owner of the loop calls RunDueTimers, on the thread that
// counts as the main thread. Each call runs every tick that has come due since the timer's
// last one, in order, so a host that polls less often than a timer's interval loses no ticks
// (up to a second of them: older ones are dropped). Timers may be made and destroyed on any
// thread; destroying one waits for a tick of it that is running.
#pragma once

#include "kit/iplug/ITimer.h"

#include <chrono>

namespace iplug
{

Timer::Factory MakePolledTimerFactory();

// Runs the ticks of every polled timer that are due at now; returns how many ran.
int RunDueTimers(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

} // namespace iplug
