// The main queue: tasks that any thread hands to the main thread, which runs them in the
// order they came when its loop drains the queue (the plug-in's editor idle in the plug-in,
// the test itself in tests). A task may name the object it works for, so that the end of that
// object runs its work and no one else's.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

namespace auv3
{
class MainQueue
{
public:
  using Task = std::function<void()>;

  // The process's one main queue.
  static MainQueue& Main();

  // Any thread. owner, when given, is the object the task works for.
  void Async(Task task, const void* owner = nullptr);
  // Main thread: runs the tasks queued before this call, in order; a task queued by one of
  // them waits for the next drain. Returns how many ran.
  int Drain();
  // Main thread: the same for the tasks that work for owner only; the others stay queued.
  int DrainOwnedBy(const void* owner);
  bool IsEmpty() const;

private:
  struct Entry
  {
    Task task;
    const void* owner;
  };

  mutable std::mutex mMutex;
  std::deque<Entry> mTasks;
};

// Queues task on the main queue.
inline void DispatchAsyncMain(MainQueue::Task task, const void* owner = nullptr)
{
  MainQueue::Main().Async(std::move(task), owner);
}
} // namespace auv3
