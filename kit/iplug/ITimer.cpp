#include "kit/iplug/ITimer.h"

namespace iplug
{
namespace
{
Timer::Factory& TimerFactory()
{
  static Timer::Factory factory;
  return factory;
}
} // namespace

std::unique_ptr<Timer> Timer::Create(ITimerFunction func, uint32_t intervalMs)
{
  if (const Factory& factory = TimerFactory())
    return factory(std::move(func), intervalMs);
  return std::make_unique<ManualTimer>(std::move(func), intervalMs);
}

void Timer::SetFactory(Factory factory) { TimerFactory() = std::move(factory); }
} // namespace iplug
