// The main queue: tasks that any thread hands to the main thread, which runs them in the
// order they came when its loop drains the queue (the plug-in's editor idle in the plug-in,
// the test itself in tests).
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

  // Any thread.
  void Async(Task task);
  // Main thread: runs the tasks queued before this call, in order; a task queued by one of
  // them waits for the next drain. Returns how many ran.
  int Drain();
  bool IsEmpty() const;

private:
  mutable std::mutex mMutex;
  std::deque<Task> mTasks;
};

// Queues task on the main queue.
inline void DispatchAsyncMain(MainQueue::Task task) { MainQueue::Main().Async(std::move(task)); }
} // namespace auv3
