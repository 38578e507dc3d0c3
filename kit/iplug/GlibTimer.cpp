#include "kit/iplug/GlibTimer.h"

#include <glib.h>

namespace iplug
{
namespace
{
class GlibTimer final : public Timer
{
public:
  GlibTimer(ITimerFunction func, uint32_t intervalMs)
    : mFunc(std::move(func))
    , mIntervalMs(intervalMs)
    , mSource(g_timeout_add(intervalMs, &GlibTimer::Tick, this))
  {
  }
  ~GlibTimer() override { Stop(); }

  void Stop() override
  {
    if (mSource != 0)
      g_source_remove(mSource);
    mSource = 0;
  }
  uint32_t GetIntervalMs() const override { return mIntervalMs; }

private:
  static gboolean Tick(gpointer data)
  {
    auto* timer = static_cast<GlibTimer*>(data);
    timer->mFunc(*timer);
    // The function may have stopped the timer; its source is then already removed.
    return timer->mSource != 0 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
  }

  ITimerFunction mFunc;
  uint32_t mIntervalMs;
  guint mSource;
};
} // namespace

Timer::Factory MakeGlibTimerFactory()
{
  return [](Timer::ITimerFunction func, uint32_t intervalMs) -> std::unique_ptr<Timer> {
    return std::make_unique<GlibTimer>(std::move(func), intervalMs);
  };
}
} // namespace iplug
