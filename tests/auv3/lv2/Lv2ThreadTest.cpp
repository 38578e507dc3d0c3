// Eight instances of the bundle's binary run at once, each in a thread of its own, and each
// renders what one instance renders alone (run again under ThreadSanitizer).
#include <gtest/gtest.h>

#include <functional>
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
  // What one instance renders alone: every thread must render the same.
  auto render = [](std::vector<float>& out) {
    Instance hosted(Where::kBundle, 48000.0);
    if (!hosted.Valid())
      return;
    hosted.SetControl(kVolume, 100.0f);
    for (int b = 0; b < kBlocks; ++b)
    {
      hosted.SetControl(kFilterCutoff, 500.0f + 100.0f * static_cast<float>(b % 7));
      hosted.Run(kFrames);
      out.insert(out.end(), hosted.Output(0), hosted.Output(0) + kFrames);
      out.insert(out.end(), hosted.Output(1), hosted.Output(1) + kFrames);
    }
  };
  std::vector<float> alone;
  render(alone);
  ASSERT_EQ(alone.size(), static_cast<size_t>(2 * kBlocks * kFrames));

  std::vector<std::vector<float>> outputs(kThreads);
  std::vector<std::thread> threads;
  for (std::vector<float>& out : outputs)
    threads.emplace_back(render, std::ref(out));
  for (std::thread& thread : threads)
    thread.join();
  for (const std::vector<float>& out : outputs)
    EXPECT_TRUE(out == alone);
}

}  // namespace
}  // namespace lv2_test
