// Quitting while audio runs: the stream's own thread plays the last buffer faded to silence,
// the host waits for it, then ends the stream and deletes the plug-in.
#include "HostFixture.h"

#include <chrono>
#include <thread>

namespace apphosttest
{
namespace
{

constexpr int kDeviceFrames = 100;
constexpr size_t kBuffersBeforeQuit = 5;
constexpr auto kPoll = std::chrono::milliseconds(1);

TEST_F(HostTest, QuittingFadesTheLastBufferOutThenStopsTheStream)
{
  mMachine = [](ScriptedDeviceLayer& m) {
    StandardMachine(m);
    m.mRunStreamThread = true;
    m.mDrivers[1].mDeviceBufferFrames = kDeviceFrames;
  };
  IPlugAPPHost& host = MakeHost();
  host.Init();
  mPlug->mOutput = TestPlug::EOutput::kOne;
  ASSERT_TRUE(host.TryToChangeAudio());
  const auto recording = mDevices->mRecording;
  for (;;)
  {
    std::this_thread::sleep_for(kPoll);
    std::lock_guard<std::mutex> lock(recording->mMutex);
    if (recording->mBufferFrames.size() >= kBuffersBeforeQuit)
      break;
  }
  const int deleted = gPlugsDeleted;
  IPlugAPPHost::sInstance.reset();
  EXPECT_EQ(gPlugsDeleted, deleted + 1);

  std::lock_guard<std::mutex> lock(recording->mMutex);
  EXPECT_FALSE(recording->mRunning);
  const std::vector<double>& played = recording->mChannel0;
  ASSERT_EQ(played.size() % kDeviceFrames, 0u);
  const size_t nBuffers = played.size() / kDeviceFrames;
  size_t fadeBuffer = nBuffers;
  for (size_t b = 0; b < nBuffers; ++b)
    if (played[b * kDeviceFrames] != 1.)
    {
      fadeBuffer = b;
      break;
    }
  ASSERT_LT(fadeBuffer, nBuffers) << "no faded buffer";
  ASSERT_GE(fadeBuffer, kBuffersBeforeQuit);
  // Full level before the fade, a fall to 0 within the last buffer, silence after it.
  for (size_t i = 0; i < fadeBuffer * kDeviceFrames; ++i)
    ASSERT_EQ(played[i], 1.) << i;
  const double* fade = &played[fadeBuffer * kDeviceFrames];
  EXPECT_DOUBLE_EQ(fade[0], 1. - 1. / kDeviceFrames);
  for (int i = 1; i < kDeviceFrames; ++i)
    ASSERT_LT(fade[i], fade[i - 1]);
  EXPECT_EQ(fade[kDeviceFrames - 1], 0.);
  for (size_t i = (fadeBuffer + 1) * kDeviceFrames; i < played.size(); ++i)
    ASSERT_EQ(played[i], 0.) << i;
}

} // namespace
} // namespace apphosttest
