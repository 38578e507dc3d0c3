// One thread renders while another changes parameters, reads and writes the state and reads the
// scope rings, as the main thread and the host's threads do in the plug-in; samples load on the
// instrument's own thread while the page's thread and a host's thread ask for them. Run under
// ThreadSanitizer, it must give no report.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "instrument/OndavelProtocol.h"
#include "tests/support/InstrumentTestSupport.h"

namespace
{
using namespace ondavel_test;

TEST(InstrumentThreads, ParametersAndStateWhileRendering)
{
  TestInstrument t;
  ASSERT_TRUE(PublishSine(t.plug));
  SetParam(t.plug, kVolume, 100);
  SetParam(t.plug, kCh2Volume, 100);
  t.plug.mUIStateText.Set("{\"page\":1}");
  t.plug.mSamplePath.Set("/tmp/sample.wav");

  std::atomic<bool> stop{false};
  std::thread audio([&] {
    std::vector<double> left(64), right(64);
    double* outputs[2] = {left.data(), right.data()};
    while (!stop.load())
      t.plug.ProcessBlock(nullptr, outputs, 64);
  });

  float scopeSum = 0.0f;
  for (int round = 0; round < 200; ++round)
  {
    for (int i = 0; i <= kLastSoundParam; ++i)
      SetParam(t.plug, i, t.plug.GetParam(i)->GetMin() + (round % 7) * t.plug.GetParam(i)->GetRange() / 7.0);
    iplug::IByteChunk chunk;
    ASSERT_TRUE(t.plug.SerializeState(chunk));
    EXPECT_EQ(t.plug.UnserializeState(chunk, 0), chunk.Size());
    const int pos = t.plug.mScopeWritePos.load(std::memory_order_relaxed);
    scopeSum += t.plug.mScopeBufferL[(pos - 1) & kScopeRingMask].load(std::memory_order_relaxed);
  }
  stop = true;
  audio.join();
  EXPECT_TRUE(std::isfinite(scopeSum));
}
// The plug-in's host reads and restores the state on its own thread while the main thread
// changes the texts and takes the restore flag, both under the instrument's state lock.
TEST(InstrumentThreads, HostStateCallsBesideTheMainThread)
{
  TestInstrument t;
  std::atomic<bool> stop{false};
  std::thread hostThread([&] {
    while (!stop.load())
    {
      iplug::IByteChunk chunk;
      t.plug.SerializeState(chunk);
      t.plug.UnserializeState(chunk, 0);
    }
  });
  for (int round = 0; round < 500; ++round)
  {
    const WDL_MutexLock lock = t.plug.LockStateTexts();
    t.plug.mUIStateText.SetFormatted(64, "{\"round\":%d}", round);
    t.plug.mSamplePath.SetFormatted(64, "/tmp/sample-%d.wav", round);
    if (t.plug.mRestorePending)
      t.plug.mRestorePending = false;
  }
  stop = true;
  hostThread.join();
}
// The page's thread sends samples and chooses files, a host's thread restores states that name
// a file, and the audio thread renders the samples as they are published.
TEST(InstrumentThreads, SampleLoadsWhileRenderingAndRestoring)
{
  constexpr int kFrames = 2400;
  const std::vector<unsigned char> wav = MakeSineWav(kFrames, static_cast<int>(kTestRate), 330.0);
  const std::string path = ::testing::TempDir() + "ondavel-threaded-sample.wav";
  {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(wav.data(), 1, wav.size(), file);
    std::fclose(file);
  }
  TestInstrument t;
  SetParam(t.plug, kCh2Volume, 100);
  SetParam(t.plug, kCh2Density, 100);
  iplug::IByteChunk naming;
  t.plug.mSamplePath.Set(path.c_str());
  t.plug.SerializeState(naming);

  std::atomic<bool> stop{false};
  std::atomic<bool> sounded{false};
  std::thread audio([&] {
    std::vector<double> left(64), right(64);
    double* outputs[2] = {left.data(), right.data()};
    while (!stop.load())
    {
      t.plug.ProcessBlock(nullptr, outputs, 64);
      if (left[63] != 0.0)
        sounded = true;
    }
  });
  std::thread hostThread([&] {
    for (int round = 0; round < 100; ++round)
      t.plug.UnserializeState(naming, 0);
  });
  for (int round = 0; round < 100; ++round)
  {
    if (round % 2 == 0)
      t.plug.OnMessage(kMsgTagSampleData, 0, static_cast<int>(wav.size()), wav.data());
    else
      t.plug.LoadCh2SampleFromUTF8Path(path.c_str());
    (void)t.plug.mSampleLoader.CurrentStatus();
  }
  hostThread.join();
  t.plug.mSampleLoader.WaitUntilIdle();
  EXPECT_EQ(t.plug.mSample.mNumFrames[t.plug.mSample.mActiveIndex], kFrames);
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!sounded.load() && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::yield();
  stop = true;
  audio.join();
  EXPECT_TRUE(sounded.load()) << "the published sample never played";
  std::remove(path.c_str());
}
} // namespace
