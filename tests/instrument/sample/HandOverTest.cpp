// The sample hand-over under load: one thread publishes samples of changing lengths and rates
// as fast as it can while another renders the granular voice with every grain slot sounding.
// Run under ThreadSanitizer (no race may be reported) and AddressSanitizer (no read may leave
// a buffer, even when a grain was cut from a longer sample than the one now published).
#include "instrument/dsp/OndavelCh2Engine.h"
#include "instrument/sample/OndavelSample.h"
#include "tests/instrument/sample/SampleTestSupport.h"
#include "tests/support/WavBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{

constexpr int kPublishes = 1500;
constexpr int kMinRenderedFrames = 48000;
constexpr unsigned kRates[] = {8000, 22050, 44100, 48000, 96000, 192000};
constexpr size_t kLengths[] = {1, 2, 3, 64, 1000, 4095, 30000};

std::vector<std::vector<unsigned char>> MakeFiles()
{
  std::vector<std::vector<unsigned char>> files;
  for (size_t i = 0; i < std::size(kLengths); ++i)
  {
    std::vector<float> samples(kLengths[i]);
    for (size_t f = 0; f < samples.size(); ++f)
      samples[f] = static_cast<float>(std::sin(0.01 * static_cast<double>(f + i)));
    files.push_back(test_support::MakeWav(test_support::WavFormat::Float32, 1, kRates[i % std::size(kRates)], samples));
  }
  return files;
}

TEST(SampleHandOver, PublishingWhileSixtyFourGrainsSound)
{
  const std::vector<std::vector<unsigned char>> files = MakeFiles();
  OndavelSample sample;
  auto engine = std::make_unique<OndavelCh2Engine>();
  engine->mSampleRate = 48000.0;
  engine->mSource = &sample;
  engine->mDensity = 4000.0;
  engine->mDurationMs = 400.0;
  engine->mJitter = 1.0;

  std::atomic<bool> publishing{true};
  int maxSounding = 0;
  int rendered = 0;
  bool allFinite = true;
  std::thread audio([&] {
    while (publishing.load(std::memory_order_relaxed) || rendered < kMinRenderedFrames)
    {
      double l = 0.0, r = 0.0, scopeL = 0.0, scopeR = 0.0;
      engine->Process(l, r, scopeL, scopeR);
      allFinite = allFinite && std::isfinite(l) && std::isfinite(r);
      const auto sounding =
        std::count_if(engine->mGrains.begin(), engine->mGrains.end(), [](const auto& g) { return g.active; });
      maxSounding = std::max(maxSounding, static_cast<int>(sounding));
      ++rendered;
    }
  });

  int published = 0;
  for (int i = 0; i < kPublishes; ++i)
  {
    const std::vector<unsigned char>& file = files[static_cast<size_t>(i) % files.size()];
    published += sample.Publish(file.data(), file.size()) ? 1 : 0;
  }
  publishing.store(false, std::memory_order_relaxed);
  audio.join();

  EXPECT_EQ(published, kPublishes);
  EXPECT_EQ(maxSounding, OndavelCh2Engine::kMaxGrains);
  EXPECT_TRUE(allFinite);
  const OndavelSample::View last = sample.Read();
  EXPECT_EQ(static_cast<size_t>(last.numFrames), kLengths[(kPublishes - 1) % std::size(kLengths)]);
}

} // namespace
