// The page's edits in the plug-in build reach the host: a gesture's begin and end, and each
// value the page sets as the parameter's plain value, after the plug-in has taken it; an
// index that names no parameter reaches nobody.
#include "kit/iplug/IPlugAUv3.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class EditedPlug final : public iplug::IPlugAUv3
{
public:
  EditedPlug()
    : IPlugAUv3(iplug::InstanceInfo{}, Config())
  {
    GetParam(0)->InitDouble("Cutoff", 1000., 20., 20000., 1., "Hz");
  }
  void OnParamChange(int paramIdx) override { changed.push_back(paramIdx); }
  void ProcessBlock(iplug::sample**, iplug::sample**, int) override {}

  std::vector<int> changed;

private:
  static iplug::Config Config()
  {
    iplug::Config config;
    config.nParams = 1;
    return config;
  }
};

struct RecordingHost final : iplug::HostParameterSink
{
  void BeginEdit(int paramIdx) override { calls.push_back("begin " + std::to_string(paramIdx)); }
  void SetValue(int paramIdx, double value) override
  {
    calls.push_back("set " + std::to_string(paramIdx) + " " + std::to_string(value));
  }
  void EndEdit(int paramIdx) override { calls.push_back("end " + std::to_string(paramIdx)); }
  std::vector<std::string> calls;
};

TEST(HostParameterSink, HearsThePagesGesturesWithPlainValues)
{
  EditedPlug plug;
  RecordingHost host;
  plug.SendParameterValueFromUI(0, 0.5); // nobody listens yet
  plug.SetHostParameterSink(&host);
  plug.BeginInformHostOfParamChangeFromUI(0);
  plug.SendParameterValueFromUI(0, 0.);
  plug.SendParameterValueFromUI(0, 1.);
  plug.EndInformHostOfParamChangeFromUI(0);
  for (const int outside : {-1, 1})
  {
    plug.BeginInformHostOfParamChangeFromUI(outside);
    plug.SendParameterValueFromUI(outside, 0.5);
    plug.EndInformHostOfParamChangeFromUI(outside);
  }
  plug.SetHostParameterSink(nullptr);
  plug.SendParameterValueFromUI(0, 0.5);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"begin 0", "set 0 20.000000", "set 0 20000.000000", "end 0"}));
  EXPECT_EQ(plug.changed, (std::vector<int>{0, 0, 0, 0}));
}

} // namespace
