// The scripts the kit runs in the page: their exact texts, the length cut, when they are
// dropped, and what a finished page load sends.
#include "WebViewFixture.h"

#include "kit/wdl/base64.h"

#include <clocale>
#include <cstdint>
#include <cstring>

namespace ondavel_test
{
namespace
{

std::string DecodeBase64(const std::string& text)
{
  std::string bytes(static_cast<std::size_t>(wdl_base64decodedmaxsize(static_cast<int>(text.size()))), '\0');
  const int size = wdl_base64decode(text.data(), static_cast<int>(text.size()),
                                    reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  bytes.resize(size < 0 ? 0 : static_cast<std::size_t>(size));
  return bytes;
}

TEST_F(WebViewTest, EachCallHasItsExactText)
{
  const unsigned char one = 1;
  const unsigned char report[8] = {3, 0, 0, 0, 0, 0, 0x80, 0x3F}; // int32 3, float32 1.0
  const iplug::IMidiMsg noteOn{0, 0x90, 60, 127};

  struct Case
  {
    std::function<void()> send;
    std::string script;
  };
  const Case cases[] = {
    {[&] { editor.SendParameterValueFromDelegate(kParamMode, 0.5, true); }, "SPVFD(2, 0.500000)"},
    {[&] { editor.SendParameterValueFromDelegate(kParamCutoff, 1. / 3., true); }, "SPVFD(1, 0.333333)"},
    {[&] { editor.SendParameterValueFromDelegate(kParamCutoff, 2. / 3., true); }, "SPVFD(1, 0.666667)"},
    {[&] { editor.SendParameterValueFromDelegate(kParamGain, 25., false); }, "SPVFD(0, 0.250000)"},
    {[&] { editor.SendControlValueFromDelegate(7, 0.125); }, "SCVFD(7, 0.125000)"},
    {[&] { editor.SendArbitraryMsgFromDelegate(1, 1, &one); }, "SAMFD(1, 5, 'AQ==')"},
    {[&] { editor.SendArbitraryMsgFromDelegate(2, 8, report); }, "SAMFD(2, 13, 'AwAAAAAAgD8=')"},
    {[&] { editor.SendArbitraryMsgFromDelegate(4, 5, "a.wav"); }, "SAMFD(4, 9, 'YS53YXY=')"},
    {[&] { editor.SendControlMsgFromDelegate(0, 0, 2, "hi"); }, "SCMFD(0, 0, 2, 'aGk=')"},
    {[&] { editor.SendMidiMsgFromDelegate(noteOn); }, "SMMFD(144, 60, 127)"},
  };
  for (const Case& c : cases)
  {
    c.send();
    EXPECT_EQ(TakeScripts(), std::vector<std::string>{c.script});
  }
}

TEST_F(WebViewTest, ASpectrumFrameGivesItsByteSizeAndWholeBase64)
{
  editor.SetMaxJSStringLength(262144);
  const std::vector<unsigned char> frame(4108, 0xAB);
  editor.SendControlMsgFromDelegate(0, 0, static_cast<int>(frame.size()), frame.data());
  const std::vector<std::string> scripts = TakeScripts();
  ASSERT_EQ(scripts.size(), 1u);
  const std::string prefix = "SCMFD(0, 0, 4108, '";
  ASSERT_EQ(scripts[0].compare(0, prefix.size(), prefix), 0);
  const std::string encoded = scripts[0].substr(prefix.size(), scripts[0].size() - prefix.size() - 2);
  EXPECT_EQ(scripts[0].substr(scripts[0].size() - 2), "')");
  EXPECT_EQ(DecodeBase64(encoded), std::string(frame.begin(), frame.end()));
}

TEST_F(WebViewTest, NumbersIgnoreADecimalCommaLocale)
{
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
    GTEST_SKIP() << "no de_DE.UTF-8 locale here";
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 0.5);
  editor.SendParameterValueFromDelegate(kParamGain, 0.5, true);
  editor.SendControlValueFromDelegate(1, 0.25);
  std::setlocale(LC_NUMERIC, previous.c_str());
  EXPECT_STREQ(probe, "0,5") << "the locale did not take effect";
  EXPECT_EQ(TakeScripts(), (std::vector<std::string>{"SPVFD(0, 0.500000)", "SCVFD(1, 0.250000)"}));
}

TEST_F(WebViewTest, ScriptsAreCutAtTheLimit)
{
  constexpr int kLimit = 262144;
  editor.SetMaxJSStringLength(kLimit);

  const std::vector<unsigned char> scope(12800, 0x11);
  editor.SendArbitraryMsgFromDelegate(9, static_cast<int>(scope.size()), scope.data());
  const std::vector<unsigned char> text(200000, 'x');
  editor.SendArbitraryMsgFromDelegate(6, static_cast<int>(text.size()), text.data());

  const std::vector<std::string> scripts = TakeScripts();
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[0].size(), std::strlen("SAMFD(9, 17069, '") + 17068 + 2) << "a scope message passes whole";
  EXPECT_EQ(scripts[0].substr(scripts[0].size() - 2), "')");
  EXPECT_EQ(scripts[1].size(), static_cast<std::size_t>(kLimit));
  EXPECT_EQ(scripts[1].compare(0, 18, "SAMFD(6, 266669, '"), 0);
}

TEST_F(WebViewTest, ScriptsAreDroppedWhileLoadingAndWithoutAView)
{
  view->StartLoad();
  editor.SendParameterValueFromDelegate(kParamGain, 0.5, true);
  editor.EvaluateJavaScript("x()");
  EXPECT_TRUE(TakeScripts().empty());

  view->FinishLoad(); // the load's own scripts: description and values
  TakeScripts();
  editor.SendControlValueFromDelegate(0, 1.);
  EXPECT_EQ(TakeScripts(), std::vector<std::string>{"SCVFD(0, 1.000000)"});

  editor.CloseWindow();
  view = nullptr;
  editor.SendControlValueFromDelegate(0, 1.); // no view: nothing, and no crash
  EXPECT_FALSE(editor.HasWebView());
}

TEST_F(WebViewTest, AFailedLoadEndsTheLoadingWithoutAPageLoad)
{
  view->StartLoad(); // for example a response the view downloads
  view->FailLoad();
  EXPECT_TRUE(editor.calls.empty());
  editor.SendControlValueFromDelegate(0, 0.5);
  EXPECT_EQ(TakeScripts(), std::vector<std::string>{"SCVFD(0, 0.500000)"});
}

TEST_F(WebViewTest, AFinishedLoadSendsTheDescriptionThenEveryValue)
{
  editor.SetMaxJSStringLength(262144);
  editor.GetParam(kParamGain)->Set(25.);
  view->StartLoad();
  view->FinishLoad();

  EXPECT_EQ(editor.calls, (std::vector<std::string>{"content loaded", "ui open"}));
  const std::vector<std::string> scripts = TakeScripts();
  ASSERT_EQ(scripts.size(), 1u + kNumTestParams);

  const std::string description =
    R"({"id":"params","params":[)"
    R"({"default":50.0,"display_type":0,"id":0,"max":100.0,"min":0.0,"name":"Gain","rate":"control","type":"float"},)"
    R"({"default":1000.0,"display_type":1,"id":1,"max":20000.0,"min":20.0,"name":"Cutoff","rate":"control","type":"float"},)"
    R"({"default":1.0,"display_type":0,"id":2,"max":2.0,"min":0.0,"name":"Mode","rate":"control","type":"enum"},)"
    R"({"default":0.0,"display_type":0,"id":3,"max":1.0,"min":0.0,"name":"Mute","rate":"control","type":"bool"}]})";
  EXPECT_EQ(editor.GetParameterDescriptionJSON(), description);
  const std::string prefix = "SAMFD(-1, ";
  ASSERT_EQ(scripts[0].compare(0, prefix.size(), prefix), 0);
  const std::size_t quote = scripts[0].find('\'');
  EXPECT_EQ(DecodeBase64(scripts[0].substr(quote + 1, scripts[0].size() - quote - 3)), description);
  EXPECT_EQ(scripts[0].substr(prefix.size(), quote - 2 - prefix.size()),
            std::to_string(wdl_base64encodedsize(static_cast<int>(description.size())) + 1));

  EXPECT_EQ(
    std::vector<std::string>(scripts.begin() + 1, scripts.end()),
    (std::vector<std::string>{"SPVFD(0, 0.250000)", "SPVFD(1, 0.566323)", "SPVFD(2, 0.500000)", "SPVFD(3, 0.000000)"}));
}

TEST_F(WebViewTest, OpeningTheEditorPreparesTheViewAndLoadsThePage)
{
  EXPECT_EQ(view->bridgeFunction, "IPlugSendMsg");
  EXPECT_EQ(view->bridgeHandler, "callback");
  EXPECT_EQ(view->width, 640);
  EXPECT_EQ(view->height, 360);
  const std::string& loaded = view->loadedFiles.front();
  const std::size_t bar = loaded.find('|');
  const std::string folder = loaded.substr(bar + 1);
  EXPECT_EQ(loaded.substr(0, bar), folder + "/index.html");
  EXPECT_EQ(folder.substr(folder.size() - 4), "/web");

  editor.OnParentWindowResize(1000, 500);
  EXPECT_EQ(view->width, 1000);
  EXPECT_EQ(view->height, 500);

  editor.CloseWindow();
  editor.SetEnableDevTools(true);
  editor.OpenWindow(nullptr);
  EXPECT_TRUE(view->developerExtras);
}

} // namespace
} // namespace ondavel_test
