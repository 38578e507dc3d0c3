// Timer: a periodic call on the main thread. The program chooses the backend once at start-up
// with Timer::SetFactory (InstallLinuxDesktop installs the main-loop timer there); without one,
// timers are ManualTimer objects that run only when a test fires them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace iplug
{
class Timer
{
public:
  using ITimerFunction = std::function<void(Timer&)>;
  using Factory = std::function<std::unique_ptr<Timer>(ITimerFunction func, uint32_t intervalMs)>;

  virtual ~Timer() = default;
  // No call of the function starts after Stop() returns.
  virtual void Stop() = 0;
  virtual uint32_t GetIntervalMs() const = 0;

  // A timer that calls func every intervalMs milliseconds until it is stopped or destroyed.
  static std::unique_ptr<Timer> Create(ITimerFunction func, uint32_t intervalMs);
  // Installs the backend; an empty factory returns to manual timers. Called before any timer
  // is created.
  static void SetFactory(Factory factory);
};

// The manual backend: Fire() runs the function once, as a tick of the interval would.
class ManualTimer : public Timer
{
public:
  ManualTimer(ITimerFunction func, uint32_t intervalMs)
    : mFunc(std::move(func))
    , mIntervalMs(intervalMs)
  {
  }

  void Stop() override { mStopped = true; }
  uint32_t GetIntervalMs() const override { return mIntervalMs; }
  // Runs the function once unless the timer is stopped.
  void Fire()
  {
    if (!mStopped && mFunc)
      mFunc(*this);
  }

private:
  ITimerFunction mFunc;
  uint32_t mIntervalMs;
  bool mStopped = false;
};
} // namespace iplug
