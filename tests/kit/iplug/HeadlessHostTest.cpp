#include "kit/iplug/HeadlessHost.h"
#include "tests/support/TestPlug.h"

#include <gtest/gtest.h>

using kittest::TestPlug;

namespace
{
TestPlug& PlugOf(iplug::HeadlessHost& host) { return static_cast<TestPlug&>(host.Plug()); }
} // namespace

TEST(HeadlessHostTest, CreationAppliesTheDefaultsWithTheResetSource)
{
  iplug::HeadlessHost host;
  const TestPlug& plug = PlugOf(host);
  ASSERT_EQ(plug.mParamChanges.size(), static_cast<size_t>(kittest::kNumTestParams));
  for (int i = 0; i < kittest::kNumTestParams; ++i)
    EXPECT_EQ(plug.mParamChanges[i], std::make_pair(i, iplug::kReset));
  EXPECT_TRUE(plug.mResets.empty());
}

TEST(HeadlessHostTest, ResetSetsTheRateBeforeOnReset)
{
  iplug::HeadlessHost host;
  host.Reset(48000., 64);
  host.Reset(96000.);
  EXPECT_EQ(PlugOf(host).mResets, (std::vector<std::pair<double, int>>{{48000., 64}, {96000., 64}}));
  EXPECT_EQ(host.Processor().GetBlockSize(), 64);
}

TEST(HeadlessHostTest, RendersBlocksOfAnySizeIntoItsOutputs)
{
  iplug::HeadlessHost host;
  for (int frames : {1, 64, 4096, 10000, 0, 3})
  {
    host.Render(frames);
    ASSERT_EQ(host.LastBlockFrames(), frames);
    for (int i = 0; i < frames; ++i)
    {
      ASSERT_EQ(host.Output(0)[i], 1.);
      ASSERT_EQ(host.Output(1)[i], 2.);
    }
  }
  EXPECT_EQ(PlugOf(host).mFramesProcessed, 1 + 64 + 4096 + 10000 + 3);
  EXPECT_EQ(host.Output(2), nullptr);
}

TEST(HeadlessHostTest, ConnectedOutputsFollowTheRequestAndUnwrittenChannelsReadZero)
{
  iplug::HeadlessHost host;
  struct Case
  {
    int outputs;
    double left;
    double right;
  };
  for (const Case& c : {Case{1, 1., 0.}, Case{0, 0., 0.}, Case{2, 1., 2.}})
  {
    host.SetOutputs(c.outputs);
    EXPECT_EQ(host.Processor().NChannelsConnected(iplug::kOutput), c.outputs);
    host.Render(16);
    EXPECT_EQ(host.Output(0)[15], c.left) << c.outputs;
    EXPECT_EQ(host.Output(1)[15], c.right) << c.outputs;
  }
  host.SetOutputs(3);
  host.Render(8);
  ASSERT_NE(host.Output(2), nullptr);
  EXPECT_EQ(host.Output(2)[7], 3.);
}

TEST(HeadlessHostTest, SetParamConstrainsAndCallsOnParamChange)
{
  iplug::HeadlessHost host;
  TestPlug& plug = PlugOf(host);
  plug.mParamChanges.clear();
  EXPECT_TRUE(host.SetParam(kittest::kMode, 1.6));
  EXPECT_TRUE(host.SetParam(kittest::kGain, std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(host.SetParam(kittest::kNumTestParams, 1.));
  EXPECT_EQ(plug.GetParam(kittest::kMode)->Value(), 2.);
  EXPECT_EQ(plug.GetParam(kittest::kGain)->Value(), kittest::kGainDefault);
  EXPECT_EQ(plug.mParamChanges.size(), 2u);
}
