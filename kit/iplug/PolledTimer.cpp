#include "kit/iplug/PolledTimer.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace iplug
{
namespace
{

using Clock = std::chrono::steady_clock;

// The longest stretch of missed ticks a poll makes up for. A timer that nobody polled for
// longer (an editor opened long after its plug-in was made) takes up its ticks from there,
// instead of running thousands back to back.
constexpr auto kMaxCatchUp = std::chrono::seconds(1);

class PolledTimer;

// The live timers; recursive, because a tick may make or destroy timers.
struct Registry
{
  std::recursive_mutex mutex;
  std::vector<PolledTimer*> timers;
};

Registry& Timers()
{
  static Registry registry;
  return registry;
}

class PolledTimer final : public Timer
{
public:
  PolledTimer(ITimerFunction func, uint32_t intervalMs)
    : mFunc(std::move(func))
    , mInterval(std::chrono::milliseconds(std::max<uint32_t>(intervalMs, 1)))
    , mIntervalMs(intervalMs)
    , mNextTick(Clock::now() + mInterval)
  {
    std::lock_guard lock(Timers().mutex);
    Timers().timers.push_back(this);
  }

  ~PolledTimer() override { Stop(); }

  void Stop() override
  {
    std::lock_guard lock(Timers().mutex);
    std::erase(Timers().timers, this);
  }

  uint32_t GetIntervalMs() const override { return mIntervalMs; }

  // Runs the ticks due at now; the caller holds the registry's lock.
  int RunDue(Clock::time_point now)
  {
    int ran = 0;
    if (now - mNextTick > kMaxCatchUp)
      mNextTick = now - kMaxCatchUp + mInterval;
    // The function may destroy this timer: only the pointer is looked at before it is known live.
    while (IsLive(this) && mNextTick <= now)
    {
      mNextTick += mInterval;
      ++ran;
      mFunc(*this);
    }
    return ran;
  }

  static bool IsLive(PolledTimer* timer)
  {
    const std::vector<PolledTimer*>& timers = Timers().timers;
    return std::find(timers.begin(), timers.end(), timer) != timers.end();
  }

private:
  ITimerFunction mFunc;
  Clock::duration mInterval;
  uint32_t mIntervalMs;
  Clock::time_point mNextTick;
};

} // namespace

Timer::Factory MakePolledTimerFactory()
{
  return [](Timer::ITimerFunction func, uint32_t intervalMs) -> std::unique_ptr<Timer> {
    return std::make_unique<PolledTimer>(std::move(func), intervalMs);
  };
}

int RunDueTimers(Clock::time_point now)
{
  std::lock_guard lock(Timers().mutex);
  // A timer made by a tick waits for the next call; one destroyed by a tick is skipped.
  const std::vector<PolledTimer*> snapshot = Timers().timers;
  int ran = 0;
  for (PolledTimer* timer : snapshot)
    if (PolledTimer::IsLive(timer))
      ran += timer->RunDue(now);
  return ran;
}

} // namespace iplug
