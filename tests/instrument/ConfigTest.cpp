// The instrument's configuration, its construction and OnReset, in whichever build this test
// is linked against (the standalone application's or the plug-in's).
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "tests/support/InstrumentTestSupport.h"

using namespace ondavel_test;

namespace
{
#ifdef ONDAVEL_APP_BUILD
constexpr const char* kExpectedBundleID = "com.TARNWICK.app.Ondavel";
#else
constexpr const char* kExpectedBundleID = "com.TARNWICK.app.Ondavel.AUv3";
#endif

TEST(InstrumentConfig, FrameworkSettings)
{
  TestInstrument t;
  const iplug::Config& c = t.plug.GetConfig();
  EXPECT_EQ(c.nParams, 55);
  EXPECT_EQ(t.plug.NParams(), 55);
  EXPECT_EQ(t.plug.NPresets(), 1);
  EXPECT_STREQ(c.channelIOStr, "0-2");
  EXPECT_EQ(t.plug.MaxNChannels(iplug::kInput), 0);
  EXPECT_EQ(t.plug.MaxNChannels(iplug::kOutput), 2);
  EXPECT_STREQ(c.pluginName, "Ondavel");
  EXPECT_STREQ(c.productName, "Ondavel");
  EXPECT_STREQ(c.mfrName, "TARNWICK");
  EXPECT_EQ(c.vendorVersion, 0x1000A);
  EXPECT_EQ(c.uniqueID, 0x4F64766C); // 'Odvl'
  EXPECT_EQ(c.mfrID, 0x5472776B);    // 'Trwk'
  EXPECT_EQ(c.latency, 0);
  EXPECT_FALSE(c.plugDoesMidiIn);
  EXPECT_FALSE(c.plugDoesMidiOut);
  EXPECT_FALSE(c.plugDoesMPE);
  EXPECT_TRUE(c.plugDoesChunks);
  EXPECT_TRUE(t.plug.IsInstrument());
  EXPECT_TRUE(c.plugHasUI);
  EXPECT_EQ(c.plugWidth, 1328);
  EXPECT_EQ(c.plugHeight, 747);
  EXPECT_EQ(c.plugMinWidth, 442);
  EXPECT_EQ(c.plugMaxWidth, 3984);
  EXPECT_EQ(c.plugMinHeight, 249);
  EXPECT_EQ(c.plugMaxHeight, 2241);
  EXPECT_TRUE(c.plugHostResize);
  EXPECT_STREQ(c.bundleID, kExpectedBundleID);
  EXPECT_STREQ(c.appGroupID, "group.com.TARNWICK.Ondavel");

  EXPECT_TRUE(t.plug.GetEnableDevTools());
  EXPECT_EQ(t.plug.GetMaxJSStringLength(), 262144);
  EXPECT_TRUE(static_cast<bool>(t.plug.mEditorInitFunc));
}

TEST(InstrumentConfig, ParametersAsDeclared)
{
  TestInstrument t;
  struct Case
  {
    int index;
    const char* name;
    iplug::IParam::EParamType type;
    double min, max, step, def;
    iplug::IParam::EDisplayType shape;
    const char* label;
  };
  using P = iplug::IParam;
  const Case cases[] = {
    {kVolume, "Volume", P::kTypeDouble, 0, 100, 0.01, 0, P::kDisplayLinear, "%"},
    {kRoot, "Root", P::kTypeDouble, 20, 2000, 0.1, 110, P::kDisplayExp, "Hz"},
    {kChord, "Chord", P::kTypeEnum, 0, 4, 1, 0, P::kDisplayLinear, ""},
    {kInversion, "Inversion", P::kTypeEnum, 0, 3, 1, 0, P::kDisplayLinear, ""},
    {kCh2Density, "Ch2 Density", P::kTypeDouble, 0.2, 120, 0.1, 8, P::kDisplayExp, "Hz"},
    {kCh2Duration, "Ch2 Duration", P::kTypeDouble, 5, 800, 0.1, 120, P::kDisplayExp, "ms"},
    {kCh2Pitch, "Ch2 Pitch", P::kTypeDouble, -100, 100, 0.01, 0, P::kDisplayLinear, "%"},
    {kCh2DblFeedback, "Ch2 Dbl Feedback", P::kTypeDouble, 0, 95, 0.01, 0, P::kDisplayLinear, "%"},
    {kMute, "Mute", P::kTypeBool, 0, 1, 1, 0, P::kDisplayLinear, ""},
    {kSpectrumHue, "Spectrum Hue", P::kTypeDouble, 0, 360, 1, 194, P::kDisplayLinear, ""},
    {kCh1FlowUndulate, "CH1 Flow Undulate", P::kTypeDouble, 0, 0.7, 0.005, 0, P::kDisplayLinear, ""},
    {kBackgroundNebulaBrightness, "Background Nebula Brightness", P::kTypeDouble, 0, 2, 0.01, 1, P::kDisplayLinear, ""},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const iplug::IParam& p = *t.plug.GetParam(c.index);
    EXPECT_STREQ(p.GetName(), c.name);
    EXPECT_EQ(p.Type(), c.type);
    EXPECT_EQ(p.GetMin(), c.min);
    EXPECT_EQ(p.GetMax(), c.max);
    EXPECT_EQ(p.GetStep(), c.step);
    EXPECT_EQ(p.GetDefault(), c.def);
    EXPECT_EQ(p.Value(), c.def);
    EXPECT_EQ(p.GetDisplayType(), c.shape);
    EXPECT_STREQ(p.GetLabel(), c.label);
  }
  EXPECT_EQ(t.plug.GetParam(kRoot)->Unit(), iplug::IParam::kUnitFrequency);
  EXPECT_STREQ(t.plug.GetParam(kChord)->GetDisplayText(4), "Major7+9");
  EXPECT_STREQ(t.plug.GetParam(kInversion)->GetDisplayText(1), "1st Inv");
  EXPECT_STREQ(t.plug.GetParam(kSpectrumShow)->GetDisplayText(0), "off");
  EXPECT_STREQ(t.plug.GetParam(kSpectrumShow)->GetDisplayText(1), "on");
  for (int i = 0; i < kNumParams; ++i)
    EXPECT_EQ(t.plug.GetParam(i)->GetFlags() & ~iplug::IParam::kFlagStepped, 0) << i;
}

TEST(InstrumentConfig, ConstructionAndReset)
{
  iplug::HeadlessHost host;
  Ondavel& plug = static_cast<Ondavel&>(host.Plug());
  EXPECT_EQ(plug.mCh2.mSource, &plug.mSample);
  EXPECT_EQ(plug.mCh2.mRngState, 0x51EED3u);
  EXPECT_EQ(plug.mFadeGain, 1.0);
  EXPECT_FALSE(plug.mMute.Load());
  EXPECT_EQ(plug.mScopeWritePos.load(), 0);
  EXPECT_EQ(plug.mPendingDialog, kPendingDialogNone);
  EXPECT_FALSE(plug.mRestorePending);
  EXPECT_FALSE(plug.mWebContentLoaded);
  EXPECT_EQ(plug.mCh1.mSampleRate, 44100.0);
  EXPECT_EQ(plug.mCh2.mSampleRate, 44100.0);

  ASSERT_TRUE(PublishSine(plug));
  host.Reset(96000.0);
  EXPECT_EQ(plug.mCh1.mSampleRate, 96000.0);
  EXPECT_EQ(plug.mCh2.mSampleRate, 96000.0);
  EXPECT_EQ(plug.mSample.Read().sampleRate, kTestRate); // the loaded file keeps its own rate
}

// Two instances made at the same time from two threads are whole and independent, and from the
// same parameters and sample they draw the same random sequence.
TEST(InstrumentConfig, TwoInstancesFromTwoThreads)
{
  std::unique_ptr<iplug::IPlugAPIBase> made[2];
  std::thread a([&] { made[0].reset(iplug::MakePlug({})); });
  std::thread b([&] { made[1].reset(iplug::MakePlug({})); });
  a.join();
  b.join();

  constexpr int kFrames = 4096;
  std::vector<double> out[2][2];
  for (int k = 0; k < 2; ++k)
  {
    Ondavel& plug = static_cast<Ondavel&>(*made[k]);
    ASSERT_EQ(plug.NParams(), 55);
    plug.OnParamReset(iplug::kReset);
    plug.SetChannelConnections(iplug::kOutput, 0, 2, true);
    plug.SetSampleRate(kTestRate);
    plug.OnReset();
    ASSERT_TRUE(PublishSine(plug));
    SetParam(plug, kCh2Volume, 100);
    SetParam(plug, kCh2Density, 120);
    for (auto& ch : out[k])
      ch.assign(kFrames, 0.0);
    double* outputs[2] = {out[k][0].data(), out[k][1].data()};
    plug.ProcessBlock(nullptr, outputs, kFrames);
  }
  EXPECT_EQ(out[0][0], out[1][0]);
  EXPECT_EQ(out[0][1], out[1][1]);

  SetParam(static_cast<Ondavel&>(*made[0]), kVolume, 50);
  EXPECT_EQ(made[1]->GetParam(kVolume)->Value(), 0.0);
  EXPECT_EQ(static_cast<Ondavel&>(*made[1]).mCh1.mGain.Load(), 0.0);
}
} // namespace
