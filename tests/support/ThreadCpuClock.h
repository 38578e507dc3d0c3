// Benchmark helper: a clock of this thread's CPU time, so that on a shared machine the time
// other programs take from it does not count in a measurement.
#pragma once

#include <chrono>
#include <ctime>

namespace ondavel_test
{

struct ThreadCpuClock
{
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<ThreadCpuClock>;
  static constexpr bool is_steady = true;

  static time_point now() noexcept
  {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
  }
};

} // namespace ondavel_test
