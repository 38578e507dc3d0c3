#include "tests/support/TestPlug.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using kittest::TestPlug;

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::unique_ptr<TestPlug> MakeTestPlug()
{
  return std::unique_ptr<TestPlug>(static_cast<TestPlug*>(iplug::MakePlug(iplug::InstanceInfo{})));
}

iplug::IByteChunk ChunkOf(std::initializer_list<double> values)
{
  iplug::IByteChunk chunk;
  for (double v : values)
    chunk.Put(&v);
  return chunk;
}
} // namespace

TEST(PluginBaseTest, ParamsRoundTripThroughAChunk)
{
  auto plug = MakeTestPlug();
  plug->GetParam(kittest::kGain)->Set(12.5);
  plug->GetParam(kittest::kMode)->Set(2.);
  iplug::IByteChunk chunk;
  EXPECT_TRUE(plug->SerializeParams(chunk));
  EXPECT_EQ(chunk.Size(), 8 * kittest::kNumTestParams);

  auto other = MakeTestPlug();
  EXPECT_EQ(other->UnserializeParams(chunk, 0), chunk.Size());
  EXPECT_EQ(other->GetParam(kittest::kGain)->Value(), 12.5);
  EXPECT_EQ(other->GetParam(kittest::kMode)->Value(), 2.);
  EXPECT_EQ(other->GetParam(kittest::kFreq)->Value(), kittest::kFreqDefault);
  EXPECT_TRUE(other->ChangedEveryParamOnceFrom(iplug::kPresetRecall));
}

TEST(PluginBaseTest, ReadingParamsConstrainsValuesAndReplacesNonFiniteOnes)
{
  auto plug = MakeTestPlug();
  plug->GetParam(kittest::kFreq)->Set(300.);
  const iplug::IByteChunk chunk = ChunkOf({250., kNaN, 1.5, std::numeric_limits<double>::infinity()});
  EXPECT_EQ(plug->UnserializeParams(chunk, 0), 32);
  EXPECT_EQ(plug->GetParam(kittest::kGain)->Value(), 100.);
  EXPECT_EQ(plug->GetParam(kittest::kFreq)->Value(), kittest::kFreqDefault);
  EXPECT_EQ(plug->GetParam(kittest::kMode)->Value(), 2.);
  EXPECT_EQ(plug->GetParam(kittest::kSwitch)->Value(), 0.);
}

TEST(PluginBaseTest, AShortChunkSetsTheWholeValuesItHoldsAndGivesMinusOne)
{
  struct Case
  {
    const char* what;
    int chunkBytes;
    int startPos;
    int result;
    int valuesSet;
  };
  const Case cases[] = {
    {"all four", 32, 0, 32, 4},
    {"three and a half", 28, 0, -1, 3},
    {"one byte short", 31, 0, -1, 3},
    {"fewer than 8 bytes", 5, 0, -1, 0},
    {"empty", 0, 0, -1, 0},
    {"start inside", 32, 8, -1, 3},
    {"negative start", 32, -3, -3, 0},
  };
  for (const Case& c : cases)
  {
    auto plug = MakeTestPlug();
    iplug::IByteChunk full = ChunkOf({1., 21., 0., 1.});
    full.Resize(c.chunkBytes);
    EXPECT_EQ(plug->UnserializeParams(full, c.startPos), c.result) << c.what;
    const double defaults[] = {kittest::kGainDefault, kittest::kFreqDefault, kittest::kModeDefault, 0.};
    const double stored[] = {1., 21., 0., 1.};
    const int first = c.startPos > 0 ? c.startPos / 8 : 0;
    for (int i = 0; i < kittest::kNumTestParams; ++i)
    {
      const bool set = i < c.valuesSet;
      EXPECT_EQ(plug->GetParam(i)->Value(), set ? plug->GetParam(i)->Constrain(stored[first + i]) : defaults[i])
        << c.what << " param " << i;
    }
    EXPECT_TRUE(plug->ChangedEveryParamOnceFrom(iplug::kPresetRecall)) << c.what;
  }
}

TEST(PluginBaseTest, TheFirstPresetRestoreCapturesTheStateAndLaterOnesReadItBack)
{
  auto plug = MakeTestPlug();
  EXPECT_FALSE(plug->RestorePreset(1));
  EXPECT_FALSE(plug->PresetIsDefined(0));
  plug->GetParam(kittest::kGain)->Set(40.);
  EXPECT_TRUE(plug->RestorePreset(0));
  EXPECT_TRUE(plug->PresetIsDefined(0));
  EXPECT_TRUE(plug->mParamChanges.empty());
  plug->GetParam(kittest::kGain)->Set(90.);
  EXPECT_TRUE(plug->RestorePreset(0));
  EXPECT_EQ(plug->GetParam(kittest::kGain)->Value(), 40.);
}

TEST(PluginBaseTest, UiMessagesReachThePlugin)
{
  auto plug = MakeTestPlug();
  plug->SendArbitraryMsgFromUI(5, 0, 3, "abc");
  ASSERT_EQ(plug->mMessages.size(), 1u);
  EXPECT_EQ(plug->mMessages[0], std::make_pair(5, std::string("abc")));

  plug->SendParameterValueFromUI(kittest::kGain, 0.25);
  plug->SendParameterValueFromUI(kittest::kNumTestParams, 0.5);
  plug->SendParameterValueFromUI(-1, 0.5);
  EXPECT_EQ(plug->GetParam(kittest::kGain)->Value(), 25.);
  ASSERT_EQ(plug->mParamChanges.size(), 1u);
  EXPECT_EQ(plug->mParamChanges[0], std::make_pair(static_cast<int>(kittest::kGain), iplug::kUI));

  plug->OnUIOpen();
  ASSERT_EQ(plug->mSentValues.size(), static_cast<size_t>(kittest::kNumTestParams));
  EXPECT_EQ(plug->mSentValues[kittest::kGain], std::make_pair(static_cast<int>(kittest::kGain), 0.25));
  EXPECT_EQ(plug->mSentValues[kittest::kMode], std::make_pair(static_cast<int>(kittest::kMode), 0.5));
}

TEST(PluginBaseTest, TheApplicationBaseRunsOnIdleFromATwentyMillisecondTimer)
{
  auto plug = MakeTestPlug();
  EXPECT_EQ(plug->GetBlockSize(), iplug::IPlugAPP::kAppBlockSize);
  auto* timer = dynamic_cast<iplug::ManualTimer*>(plug->GetTimer());
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->GetIntervalMs(), 20u);
  timer->Fire();
  timer->Fire();
  EXPECT_EQ(plug->mIdleCalls, 2);
  timer->Stop();
  timer->Fire();
  EXPECT_EQ(plug->mIdleCalls, 2);
}

TEST(PluginBaseTest, AnInstalledTimerBackendIsUsedForNewTimers)
{
  int created = 0;
  iplug::Timer::SetFactory(
    [&created](iplug::Timer::ITimerFunction func, uint32_t intervalMs) -> std::unique_ptr<iplug::Timer> {
      ++created;
      return std::make_unique<iplug::ManualTimer>(std::move(func), intervalMs);
    });
  auto plug = MakeTestPlug();
  iplug::Timer::SetFactory(nullptr);
  EXPECT_EQ(created, 1);
  auto manual = MakeTestPlug();
  EXPECT_EQ(created, 1);
}

TEST(PluginBaseTest, ConfigurationReachesTheBasesAndEditorResizeOnlyAcceptsWithoutPlatformResize)
{
  auto plug = MakeTestPlug();
  EXPECT_EQ(plug->MaxNChannels(iplug::kInput), 0);
  EXPECT_EQ(plug->MaxNChannels(iplug::kOutput), 2);
  EXPECT_TRUE(plug->IsInstrument());
  EXPECT_EQ(plug->GetEditorWidth(), 1328);
  EXPECT_EQ(plug->GetEditorHeight(), 747);
  WDL_String version;
  plug->GetPluginVersionStr(version);
  EXPECT_STREQ(version.Get(), "1.0.10");
  EXPECT_TRUE(plug->EditorResizeFromUI(900, 500, false));
  EXPECT_FALSE(plug->EditorResizeFromUI(900, 500, true));
  EXPECT_EQ(plug->GetEditorWidth(), 1328);
  EXPECT_EQ(iplug::FourCharCode("Odvl"), 0x4F64766C);
}
