// A voice parameter field: one whole value that the parameter handler writes on its own thread
// while the audio thread reads it. Each access is a relaxed atomic load or store: no torn values
// and no data race, and no ordering between fields, which the voices do not need. On the usual
// targets a relaxed access of a lock-free type costs the same as a plain one.
#pragma once

#include <atomic>

template <typename T>
class RelaxedValue
{
  static_assert(std::atomic<T>::is_always_lock_free, "the audio thread must never wait for a parameter");

public:
  constexpr RelaxedValue(T value) noexcept
    : mValue(value)
  {
  }
  RelaxedValue(const RelaxedValue&) = delete;
  RelaxedValue& operator=(const RelaxedValue&) = delete;

  T Load() const noexcept { return mValue.load(std::memory_order_relaxed); }
  void Store(T value) noexcept { mValue.store(value, std::memory_order_relaxed); }

  operator T() const noexcept { return Load(); }
  RelaxedValue& operator=(T value) noexcept
  {
    Store(value);
    return *this;
  }

private:
  std::atomic<T> mValue;
};
