// The idle pump: its gate, the order of its steps within one tick, the scope snapshot, grain
// reports, spectrum frames, restore pushes and the panels it runs for the page.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "PageFixture.h"
#include "instrument/OndavelProtocol.h"
#include "kit/cocoa/CocoaDefaults.h"
#include "platform/mac/OndavelMacFiles.h"

namespace ondavel_test
{
namespace
{
class IdleTest : public PageTest
{
protected:
  // Queues packets of `value` samples, each 1024 long, for the spectrum.
  void QueueSpectrumPackets(int count, double firstValue)
  {
    std::vector<double> samples;
    for (int p = 0; p < count; ++p)
      samples.insert(samples.end(), 1024, firstValue + p);
    samples.push_back(0.0); // a packet is pushed when the next sample arrives
    double* channels[] = {samples.data()};
    plug.mSpectrumSender.ProcessBlock(channels, static_cast<int>(samples.size()), kCtrlTagSpectrum);
  }

  std::vector<std::string> Functions(const std::vector<std::string>& scripts)
  {
    std::vector<std::string> names;
    for (const std::string& script : scripts)
    {
      const SentScript parsed = ParseScript(script);
      names.push_back(parsed.function == "SAMFD" ? "SAMFD " + std::to_string(static_cast<int>(parsed.numbers[0]))
                                                 : parsed.function);
    }
    return names;
  }

  std::vector<float> Floats(const std::string& bytes)
  {
    std::vector<float> values(bytes.size() / sizeof(float));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
    return values;
  }
};

TEST_F(IdleTest, BeforeThePageHasLoadedATickDoesNothing)
{
  plug.mPendingDialog = kPendingDialogOpenSample;
  plug.mRestorePending = true;
  plug.mCh2.mGrainsSpawned = 3;
#ifdef ONDAVEL_APP_BUILD
  plug.mStateDirty = true;
  plug.mProcessorTimeMs = [] { return 1.0e9; };
#endif
  ASSERT_NE(plug.OpenWindow(nullptr), nullptr); // the page is still loading
  Tick();
  EXPECT_TRUE(panels->requests.empty());
  EXPECT_TRUE(view->scripts.empty());
  EXPECT_TRUE(plug.mRestorePending);
  EXPECT_EQ(plug.mCh2.mGrainsSpawned, 3);
  EXPECT_EQ(plug.mPendingDialog, kPendingDialogOpenSample);
#ifdef ONDAVEL_APP_BUILD
  EXPECT_FALSE(fs::exists(TestFolder() / "config" / "Ondavel\\autosave.ondavel"));
#endif
}

TEST_F(IdleTest, OneTickRunsPanelRestoreSpectrumGrainsScopeInThisOrder)
{
  OpenPage();
  const std::string sample = WriteFile(files / "grains.wav", SineWavBytes());
  const std::string project = (files / "song.ondavel").string();
  plug.mUIStateText.Set("{\"view\":1}");
  plug.mSamplePath.Set(sample.c_str());
  plug.SaveProjectToPath(project.c_str());
  plug.mUIStateText.Set("");
  plug.mSamplePath.Set("");

  panels->answers.push_back({project});
  Post(kMsgTagOpenProject, "");
  QueueSpectrumPackets(2, 0.0);
  plug.mCh2.mGrainsSpawned = 3;
#ifdef ONDAVEL_APP_BUILD
  plug.mProcessorTimeMs = [] { return 5000.0; };
#endif
  Tick();

  std::vector<std::string> expected(kLastSoundParam + 1, "SPVFD");
  for (const char* step : {"SAMFD 6", "SAMFD 1", "SAMFD 4", "SCMFD", "SCMFD", "SAMFD 2", "SAMFD 9"})
    expected.push_back(step);
  EXPECT_EQ(Functions(TakeScripts()), expected);
#ifdef ONDAVEL_APP_BUILD
  // The opened project's parameters marked the state dirty; the last step wrote it.
  EXPECT_TRUE(fs::exists(TestFolder() / "config" / "Ondavel\\autosave.ondavel"));
  EXPECT_FALSE(plug.mStateDirty);
#endif
}

TEST_F(IdleTest, TheScopeSnapshotIsTheNewest1600FramesOldestFirst)
{
  OpenPage();
  for (int i = 0; i < kScopeRingSize; ++i)
  {
    plug.mScopeBufferL[i] = static_cast<float>(i);
    plug.mScopeBufferR[i] = static_cast<float>(-i);
  }
  struct Case
  {
    int writePos;
    int firstIndex;
  };
  for (const Case c : {Case{0, 14784}, Case{100, 14884}, Case{1600, 0}})
  {
    SCOPED_TRACE(c.writePos);
    plug.mScopeWritePos = c.writePos;
    Tick();
    const std::vector<std::string> scripts = TakeScripts();
    ASSERT_EQ(scripts.size(), 1u);
    const SentScript scope = ParseScript(scripts[0]);
    ASSERT_EQ(scope.function, "SAMFD");
    EXPECT_EQ(scope.numbers, (std::vector<double>{kMsgTagScope, 17069})); // 4 * ceil(12800 / 3) + 1
    const std::vector<float> values = Floats(scope.payload);
    ASSERT_EQ(values.size(), 2u * kScopeFrames);
    for (int i = 0; i < kScopeFrames; ++i)
    {
      const int index = (c.firstIndex + i) % kScopeRingSize;
      ASSERT_EQ(values[i], static_cast<float>(index)) << i;
      ASSERT_EQ(values[kScopeFrames + i], static_cast<float>(-index)) << i;
    }
    EXPECT_EQ(values[kScopeFrames - 1], static_cast<float>((c.writePos + kScopeRingSize - 1) % kScopeRingSize));
  }
}

TEST_F(IdleTest, AGrainReportCarriesTheCountSinceTheLastOneAndTheLatestPan)
{
  OpenPage();
  Tick();
  EXPECT_EQ(Functions(TakeScripts()), std::vector<std::string>{"SAMFD 9"});

  plug.mCh2.mGrainsSpawned = 3;
  plug.mCh2.mLastGrainPan = -0.25f;
  Tick();
  const std::vector<std::string> scripts = TakeScripts();
  ASSERT_EQ(Functions(scripts), (std::vector<std::string>{"SAMFD 2", "SAMFD 9"}));
  const std::string report = ParseScript(scripts[0]).payload;
  ASSERT_EQ(report.size(), 8u);
  int count = 0;
  float pan = 0.0f;
  std::memcpy(&count, report.data(), 4);
  std::memcpy(&pan, report.data() + 4, 4);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(pan, -0.25f);
  EXPECT_EQ(plug.mCh2.mGrainsSpawned, 0);
}

TEST_F(IdleTest, EveryQueuedSpectrumPacketGoesOutInOneTickOldestFirst)
{
  OpenPage();
  QueueSpectrumPackets(4, 0.0); // silence, then constant 1, 2 and 3
  Tick();
  const std::vector<std::string> scripts = TakeScripts();
  ASSERT_EQ(scripts.size(), 5u);
  for (int p = 0; p < 4; ++p)
  {
    const SentScript frame = ParseScript(scripts[p]);
    ASSERT_EQ(frame.function, "SCMFD");
    EXPECT_EQ(frame.numbers, (std::vector<double>{kCtrlTagSpectrum, 0, kSpectrumFrameBytes}));
    ASSERT_EQ(frame.payload.size(), static_cast<size_t>(kSpectrumFrameBytes));
    float dcMagnitude = 0.0f;
    std::memcpy(&dcMagnitude, frame.payload.data() + 12, 4);
    // A constant signal's magnitude at bin 0 is sqrt(2) times the constant.
    EXPECT_NEAR(dcMagnitude, std::sqrt(2.0) * p, 1e-4) << p;
  }
}

TEST_F(IdleTest, AHiddenPageIsSentNoViewDataAndResumesWithWhatPlaysWhenSeen)
{
  OpenPage();
  view->SetVisible(false);
  QueueSpectrumPackets(2, 0.0);
  plug.mCh2.mGrainsSpawned = 3;
  Tick();
  EXPECT_TRUE(TakeScripts().empty());
  // A value the host sets still reaches the hidden page.
  plug.SendParameterValueFromDelegate(kCh2Density, 0.5, true);
  EXPECT_EQ(Functions(TakeScripts()), std::vector<std::string>{"SPVFD"});

  // What queued while hidden is not sent later: only the next packet and grain.
  QueueSpectrumPackets(1, 1.0);
  view->SetVisible(true);
  plug.mCh2.mGrainsSpawned = 1;
  Tick();
  EXPECT_EQ(Functions(TakeScripts()), (std::vector<std::string>{"SCMFD", "SAMFD 2", "SAMFD 9"}));
}

TEST_F(IdleTest, ARestorePushSendsTheSoundParametersTextAndSample)
{
  OpenPage();
  const std::string sample = WriteFile(files / "restored.wav", SineWavBytes());
  plug.GetParam(kCh2Density)->Set(40.0);
  plug.mUIStateText.Set("{\"page\":\"state\"}");
  plug.mSamplePath.Set(sample.c_str());
  iplug::IByteChunk state;
  plug.SerializeState(state);
  plug.UnserializeState(state, 0);
  plug.mSampleLoader.WaitUntilIdle();
  Tick();
  std::vector<std::string> scripts = TakeScripts();
  ASSERT_EQ(scripts.size(), kLastSoundParam + 1u + 4u);
  for (int i = 0; i <= kLastSoundParam; ++i)
  {
    const SentScript value = ParseScript(scripts[static_cast<size_t>(i)]);
    ASSERT_EQ(value.function, "SPVFD");
    EXPECT_EQ(value.numbers[0], i);
    EXPECT_NEAR(value.numbers[1], plug.GetParam(i)->GetNormalized(), 5e-7) << i;
  }
  EXPECT_EQ(scripts[kLastSoundParam + 1], SamfdScript(kMsgTagRestoredUIState, "{\"page\":\"state\"}"));
  // The sample that the restore loaded, then the scope.
  EXPECT_EQ(scripts[kLastSoundParam + 2], "SAMFD(1, 5, 'AQ==')");
  EXPECT_EQ(scripts[kLastSoundParam + 3], SamfdScript(kMsgTagSampleName, "restored.wav"));

  // The text stays, so the next push sends it again; without a text only the values go.
  plug.PushRestoreToUI();
  EXPECT_EQ(TakeScripts().size(), kLastSoundParam + 2u);
  plug.mRestoredUIStateText.Set("");
  plug.PushRestoreToUI();
  EXPECT_EQ(Functions(TakeScripts()), std::vector<std::string>(kLastSoundParam + 1, "SPVFD"));
}

TEST_F(IdleTest, ARestoredSampleThatCannotBeReadKeepsItsPathInTheState)
{
  OpenPage();
  const std::string missing = (files / "moved-away.wav").string();
  plug.mSamplePath.Set(missing.c_str());
  iplug::IByteChunk state;
  plug.SerializeState(state);
  plug.UnserializeState(state, 0);
  // The page hears that the load failed, then that the state names a file that is missing.
  std::vector<std::string> expected = SampleAnswerScripts(kSampleAnswerFailed, "moved-away.wav");
  for (const std::string& script : SampleAnswerScripts(kSampleAnswerMissing, "moved-away.wav"))
    expected.push_back(script);
  EXPECT_EQ(SampleAnswersOnceLoaded(), expected);
  EXPECT_EQ(plug.mSamplePath.Get(), missing);
  EXPECT_FALSE(plug.mRestorePending);
}

#ifdef ONDAVEL_PLUGIN_BUILD
TEST_F(IdleTest, PluginARestoreWaitsWhileNoPageIsOpen)
{
  OpenPage();
  ClosePage();
  plug.mRestoredUIStateText.Set("host state");
  plug.mRestorePending = true;
  Tick();
  EXPECT_TRUE(plug.mRestorePending);

  ASSERT_NE(plug.OpenWindow(nullptr), nullptr); // loading: still waits
  Tick();
  EXPECT_TRUE(plug.mRestorePending);
  view->FinishLoad();
  TakeScripts();
  Tick();
  EXPECT_FALSE(plug.mRestorePending);
  const std::vector<std::string> scripts = TakeScripts();
  EXPECT_NE(std::find(scripts.begin(), scripts.end(), SamfdScript(kMsgTagRestoredUIState, "host state")),
            scripts.end());
}
#endif

TEST_F(IdleTest, ACancelledPanelSendsNothing)
{
  OpenPage();
  for (int request : {kMsgTagBrowseSample, kMsgTagSaveProject, kMsgTagOpenProject})
  {
    Post(request, "");
    Tick();
    EXPECT_EQ(Functions(TakeScripts()), std::vector<std::string>{"SAMFD 9"});
  }
  EXPECT_EQ(panels->requests.size(), 3u);
}

TEST_F(IdleTest, ASampleChosenInThePanelLoadsAndLeavesItsBookmark)
{
  OpenPage();
  const std::string sample = WriteFile(files / "chosen.flac.wav", SineWavBytes());
  panels->answers.push_back({sample});
  Post(kMsgTagBrowseSample, "");
  Tick();
  // The tick that ran the panel tells the page of the load it began (or that it finished).
  EXPECT_EQ(Functions(TakeScripts()), (std::vector<std::string>{"SAMFD 1", "SAMFD 4", "SAMFD 9"}));
  plug.mSampleLoader.WaitUntilIdle();
  EXPECT_EQ(plug.mSamplePath.Get(), sample);
  EXPECT_TRUE(cocoa::UserDefaults::Standard().DataForKey(kOndavelBookmarkKeyPrefix + sample).has_value());
}

TEST_F(IdleTest, AProjectSavedFromThePanelGetsItsExtensionAndHoldsTheState)
{
  OpenPage();
  plug.mUIStateText.Set("saved text");
  panels->answers.push_back({(files / "song").string()});
  Post(kMsgTagSaveProject, "");
  Tick();
  ASSERT_EQ(panels->requests.size(), 1u);
  EXPECT_EQ(panels->requests[0].nameFieldStringValue, "untitled.ondavel");
  EXPECT_TRUE(panels->requests[0].save);
  iplug::IByteChunk expected;
  plug.SerializeState(expected);
  std::ifstream in(files / "song.ondavel", std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written,
            std::string(reinterpret_cast<const char*>(expected.GetData()), static_cast<size_t>(expected.Size())));
  EXPECT_FALSE(
    cocoa::UserDefaults::Standard().DataForKey(kOndavelBookmarkKeyPrefix + (files / "song.ondavel").string()));
}

#ifdef ONDAVEL_PLUGIN_BUILD
// The host's thread never waits for a person: the panel is asked for the page's own view and
// the tick ends unanswered; the file chosen later loads as one chosen at once would.
TEST_F(IdleTest, PluginAPanelIsARequestAndTheFileChosenLaterLoads)
{
  OpenPage();
  panels->holdRequests = true;
  const std::string sample = WriteFile(files / "chosen later.wav", SineWavBytes());
  Post(kMsgTagBrowseSample, "");
  Tick();
  ASSERT_EQ(panels->requests.size(), 1u);
  EXPECT_EQ(panels->requests[0].window, static_cast<void*>(view));
  EXPECT_EQ(Functions(TakeScripts()), std::vector<std::string>{"SAMFD 9"});

  panels->answers.push_back({sample});
  ASSERT_TRUE(panels->AnswerHeld());
  EXPECT_TRUE(cocoa::UserDefaults::Standard().DataForKey(kOndavelBookmarkKeyPrefix + sample).has_value());
  std::vector<std::string> sent;
  for (int tick = 0; tick < 500 && std::find(sent.begin(), sent.end(), "SAMFD 4") == sent.end(); ++tick)
  {
    const std::vector<std::string> scripts = Functions(TakeScripts());
    sent.insert(sent.end(), scripts.begin(), scripts.end());
    Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_NE(std::find(sent.begin(), sent.end(), "SAMFD 1"), sent.end());
  EXPECT_NE(std::find(sent.begin(), sent.end(), "SAMFD 4"), sent.end());
}
#endif
} // namespace
} // namespace ondavel_test
