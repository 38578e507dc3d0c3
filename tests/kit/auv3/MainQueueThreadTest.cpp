// Tasks queued from other threads while the main thread drains all run there, each once and
// in the order each thread queued them (run again under ThreadSanitizer).
#include "kit/auv3/AUv3MainQueue.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

namespace
{
TEST(MainQueue, TasksFromOtherThreadsRunOnTheDrainingThreadInTheirThreadsOrder)
{
  constexpr int kThreads = 4;
  constexpr int kTasksPerThread = 2000;
  auv3::MainQueue& queue = auv3::MainQueue::Main();
  const std::thread::id mainThread = std::this_thread::get_id();
  std::array<std::vector<int>, kThreads> ran;
  bool allOnMain = true;
  std::atomic<int> producing{kThreads};

  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t)
    producers.emplace_back([&, t] {
      for (int i = 0; i < kTasksPerThread; ++i)
        auv3::DispatchAsyncMain([&, t, i] {
          allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
          ran[t].push_back(i);
        });
      --producing;
    });
  while (producing > 0 || !queue.IsEmpty())
    queue.Drain();
  for (std::thread& producer : producers)
    producer.join();

  EXPECT_TRUE(allOnMain);
  for (const std::vector<int>& order : ran)
  {
    ASSERT_EQ(order.size(), static_cast<std::size_t>(kTasksPerThread));
    for (int i = 0; i < kTasksPerThread; ++i)
      ASSERT_EQ(order[static_cast<std::size_t>(i)], i);
  }
}
} // namespace
