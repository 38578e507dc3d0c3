#include "kit/auv3/AUv3MainQueue.h"

namespace auv3
{
MainQueue& MainQueue::Main()
{
  static MainQueue queue;
  return queue;
}

void MainQueue::Async(Task task)
{
  std::lock_guard lock(mMutex);
  mTasks.push_back(std::move(task));
}

int MainQueue::Drain()
{
  std::deque<Task> due;
  {
    std::lock_guard lock(mMutex);
    due.swap(mTasks);
  }
  for (Task& task : due)
    task();
  return static_cast<int>(due.size());
}

bool MainQueue::IsEmpty() const
{
  std::lock_guard lock(mMutex);
  return mTasks.empty();
}
} // namespace auv3
