// Eight instances of the bundle's binary run at once, each in a thread of its own, and each
// renders what one instance renders alone (run again under ThreadSanitizer).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "Lv2TestHost.h"

namespace lv2_test
{
namespace
{
TEST(Lv2Threads, EightInstancesRunAtOnce)
{
  constexpr int kThreads = 8;
  constexpr int kBlocks = 40;
  constexpr int kFrames = 1000;
  auto render = [](Instance& hosted, std::vector<float>& out) {
    hosted.SetControl(kVolume, 100.0f);
    for (int b = 0; b < kBlocks; ++b)
    {
      hosted.SetControl(kFilterCutoff, 500.0f + 100.0f * static_cast<float>(b % 7));
      hosted.Run(kFrames);
      out.insert(out.end(), hosted.Output(0), hosted.Output(0) + kFrames);
      out.insert(out.end(), hosted.Output(1), hosted.Output(1) + kFrames);
    }
  };
  // Hosts make and free instances on one thread (lilv's world is not shared between threads);
  // only run goes on each instance's own.
  std::vector<std::unique_ptr<Instance>> instances;
  for (int i = 0; i <= kThreads; ++i)
  {
    instances.push_back(std::make_unique<Instance>(Where::kBundle, 48000.0));
    ASSERT_TRUE(instances.back()->Valid());
  }
  // What one instance renders alone: every thread must render the same.
  std::vector<float> alone;
  render(*instances[kThreads], alone);

  std::vector<std::vector<float>> outputs(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back(render, std::ref(*instances[static_cast<size_t>(i)]),
                         std::ref(outputs[static_cast<size_t>(i)]));
  for (std::thread& thread : threads)
    thread.join();
  for (const std::vector<float>& out : outputs)
    EXPECT_TRUE(out == alone);
}

} // namespace
} // namespace lv2_test
