#include "kit/auv3/AUv3MainQueue.h"

#include <algorithm>
#include <iterator>

namespace auv3
{
MainQueue& MainQueue::Main()
{
  static MainQueue queue;
  return queue;
}

void MainQueue::Async(Task task, const void* owner)
{
  std::lock_guard lock(mMutex);
  mTasks.push_back({std::move(task), owner});
}

int MainQueue::Drain()
{
  std::deque<Entry> due;
  {
    std::lock_guard lock(mMutex);
    due.swap(mTasks);
  }
  for (Entry& entry : due)
    entry.task();
  return static_cast<int>(due.size());
}

int MainQueue::DrainOwnedBy(const void* owner)
{
  std::deque<Entry> due;
  {
    std::lock_guard lock(mMutex);
    const auto owned =
      std::stable_partition(mTasks.begin(), mTasks.end(), [owner](const Entry& entry) { return entry.owner != owner; });
    std::move(owned, mTasks.end(), std::back_inserter(due));
    mTasks.erase(owned, mTasks.end());
  }
  for (Entry& entry : due)
    entry.task();
  return static_cast<int>(due.size());
}

bool MainQueue::IsEmpty() const
{
  std::lock_guard lock(mMutex);
  return mTasks.empty();
}
} // namespace auv3
