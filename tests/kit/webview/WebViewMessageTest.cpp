// The page's messages: what each kind turns into, and that a malformed message or one from
// anything but the plug-in's own page has no effect.
#include "WebViewFixture.h"

#include "kit/iplug/WebViewMessages.h"

namespace ondavel_test
{
namespace
{

TEST_F(WebViewTest, EachKindOfMessageReachesItsHandler)
{
  struct Case
  {
    const char* json;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
    {R"({"msg":"SAMFUI","msgTag":5,"ctrlTag":-1,"data":"YWJj"})", {"msg 5 -1 3 'abc'"}},
    {R"({"msg":"SAMFUI","msgTag":3,"ctrlTag":0})", {"msg 3 0 0 ''"}},
    {R"({"msg":"SAMFUI","msgTag":8,"ctrlTag":2,"data":17})", {"msg 8 2 0 ''"}},
    {R"({"ctrlTag":0,"data":"","msgTag":0,"msg":"SAMFUI"})", {"msg 0 0 0 ''"}},
    // The payload read raw and the payload the parser reads are one: escapes, a "data" written
    // twice (the last counts), a "data" inside another value (it does not count).
    {R"({"msg":"SAMFUI","msgTag":5,"ctrlTag":-1,"data":"YW\u004aj"})", {"msg 5 -1 3 'abc'"}},
    {R"({"msg":"SAMFUI","msgTag":5,"ctrlTag":-1,"data":"eHl6","data":"YWJj"})", {"msg 5 -1 3 'abc'"}},
    {R"({"msg":"SAMFUI","msgTag":5,"ctrlTag":-1,"x":{"data":"eHl6"},"data" : "YWJj"})", {"msg 5 -1 3 'abc'"}},
    {R"({"msg":"SAMFUI","msgTag":5,"ctrlTag":-1,"d\u0061ta":"eHl6","data":"YWJj"})", {"msg 5 -1 3 'abc'"}},
    {R"({"msg":"SPVFUI","paramIdx":0,"value":0.25})", {"param 0"}},
    {R"({"msg":"BPCFUI","paramIdx":2})", {"begin 2"}},
    {R"({"msg":"EPCFUI","paramIdx":2})", {"end 2"}},
    {R"({"msg":"SMMFUI","statusByte":144,"dataByte1":60,"dataByte2":100})", {"midi 144 60 100"}},
    {R"({"msg":"SKPFUI","keyCode":65,"utf8":"a","S":true,"C":false,"A":false,"isUp":false})", {"key down 65 'a' 100"}},
    {R"({"msg":"SKPFUI","keyCode":65,"utf8":"a","S":false,"C":false,"A":false,"isUp":true})", {"key up 65 'a'"}},
  };
  for (const Case& c : cases)
  {
    editor.calls.clear();
    view->PostMessage(c.json);
    EXPECT_EQ(editor.calls, c.calls) << c.json;
  }
  EXPECT_DOUBLE_EQ(editor.GetParam(kParamGain)->Value(), 25.);
}

TEST_F(WebViewTest, MalformedMessagesHaveNoEffect)
{
  const char* messages[] = {
    "",
    "not json",
    "[1,2]",
    "{}",
    R"({"msg":5})",
    R"({"msg":"XYZ","msgTag":1,"ctrlTag":0})",
    R"({"msg":"SAMFUI","ctrlTag":0})",
    R"({"msg":"SAMFUI","msgTag":0})",
    R"({"msg":"SAMFUI","msgTag":"3","ctrlTag":0})",
    R"({"msg":"SAMFUI","msgTag":1.5,"ctrlTag":0})",
    R"({"msg":"SAMFUI","msgTag":1099511627776,"ctrlTag":0})",
    R"({"msg":"SAMFUI","msgTag":0,"ctrlTag":null})",
    R"({"msg":"SAMFUI","msgTag":0,"ctrlTag":0,"data":"YWJj)",
    R"({"msg":"SAMFUI","msgTag":0,"ctrlTag":0,"data":"YWJj",})",
    R"({"msg":"SAMFUI","msgTag":0,"ctrlTag":0 "data":"YWJj"})",
    R"({"msg":"SAMFUI","msgTag":0,"ctrlTag":0,"data":"YWJj"} x)",
    R"({"msg":"SPVFUI","paramIdx":4,"value":0.5})",
    R"({"msg":"SPVFUI","paramIdx":-1,"value":0.5})",
    R"({"msg":"SPVFUI","paramIdx":0,"value":"0.5"})",
    R"({"msg":"SPVFUI","paramIdx":0})",
    R"({"msg":"BPCFUI"})",
    R"({"msg":"SMMFUI","statusByte":256,"dataByte1":0,"dataByte2":0})",
    R"({"msg":"SMMFUI","statusByte":144,"dataByte1":-1,"dataByte2":0})",
    R"({"msg":"SKPFUI","keyCode":65,"utf8":"a","S":true,"C":false,"A":false})",
    R"({"msg":"SKPFUI","keyCode":65,"utf8":"abcde","S":true,"C":false,"A":false,"isUp":false})",
    R"({"msg":"SKPFUI","keyCode":65,"utf8":"a","S":1,"C":false,"A":false,"isUp":false})",
    "{\"msg\":\"SAMFUI\",\"msgTag\":0,\"ctrlTag\":0,\"data\":\"\xff\xfe\"}",
  };
  for (const char* json : messages)
  {
    view->PostMessage(json);
    EXPECT_TRUE(editor.calls.empty()) << json;
    editor.calls.clear();
  }
  EXPECT_DOUBLE_EQ(editor.GetParam(kParamGain)->Value(), 50.);
  EXPECT_TRUE(view->scripts.empty());
}

// The plug-in learns of a message whose payload is lost, by its tags only.
TEST_F(WebViewTest, AnUndecodablePayloadIsReportedWithoutIt)
{
  const char* messages[] = {
    R"({"msg":"SAMFUI","msgTag":0,"ctrlTag":0,"data":"YWJ"})",
    R"({"msg":"SAMFUI","msgTag":0,"ctrlTag":0,"data":"YW=j"})",
    R"({"msg":"SAMFUI","msgTag":0,"ctrlTag":0,"data":"@@@@"})",
    R"({"msg":"SAMFUI","msgTag":0,"ctrlTag":0,"data":"YWJjZA="})",
  };
  for (const char* json : messages)
  {
    editor.calls.clear();
    view->PostMessage(json);
    EXPECT_EQ(editor.calls, std::vector<std::string>{"undecodable 0 0"}) << json;
  }
  editor.calls.clear();
  view->PostMessage(R"({"msg":"SAMFUI","msgTag":5,"ctrlTag":-1,"data":"YWJj!"})");
  EXPECT_EQ(editor.calls, std::vector<std::string>{"undecodable 5 -1"});
}

TEST_F(WebViewTest, ThePageTellsItHasDrawnUntilItLoadsAgain)
{
  EXPECT_FALSE(editor.IsPageDrawn());
  view->PostMessage(R"({"msg":"PageDrawn"})");
  EXPECT_TRUE(editor.IsPageDrawn());
  EXPECT_TRUE(editor.calls.empty());
  view->StartLoad();
  EXPECT_FALSE(editor.IsPageDrawn());
  view->FinishLoad();
  view->PostMessageFrom(R"({"msg":"PageDrawn"})", "file:///tmp/elsewhere.html", true);
  EXPECT_FALSE(editor.IsPageDrawn()) << "only the own page speaks";
  view->PostMessage(R"({"msg":"PageDrawn"})");
  editor.LoadHTML("<p>status</p>");
  EXPECT_FALSE(editor.IsPageDrawn());
}

TEST_F(WebViewTest, APageThatIsNotThereIsNamedInTheView)
{
  EXPECT_EQ(editor.GetMissingPage(), "");
  editor.LoadFile("missing.html");
  const std::string missing = editor.GetMissingPage();
  ASSERT_GE(missing.size(), std::string("/web/missing.html").size());
  EXPECT_EQ(missing.substr(missing.size() - std::string("/web/missing.html").size()), "/web/missing.html");
  ASSERT_FALSE(view->loadedHTML.empty());
  EXPECT_NE(view->loadedHTML.back().find(missing + " was not found"), std::string::npos) << view->loadedHTML.back();
  editor.LoadFile("index.html");
  EXPECT_EQ(editor.GetMissingPage(), "");
}

TEST(WebViewMessages, APayloadAboveTheLimitIsNotDecoded)
{
  const char* json = R"({"msg":"SAMFUI","msgTag":0,"ctrlTag":0,"data":"YWJjZA=="})"; // 4 bytes
  const auto refused = iplug::ParseWebViewMessage(json, 0, 3);
  ASSERT_TRUE(refused);
  EXPECT_TRUE(std::holds_alternative<iplug::UndecodableMsgFromUI>(*refused));
  const auto message = iplug::ParseWebViewMessage(json, 0, 4);
  ASSERT_TRUE(message);
  EXPECT_EQ(std::get<iplug::ArbitraryMsgFromUI>(*message).data.size(), 4u);
}

TEST_F(WebViewTest, ALargePayloadArrivesWhole)
{
  constexpr std::size_t kBytes = 3 * 1024 * 1024;
  const std::string json =
    R"({"msg":"SAMFUI","msgTag":0,"ctrlTag":0,"data":")" + std::string(kBytes / 3 * 4, 'A') + "\"}";
  view->PostMessage(json);
  ASSERT_EQ(editor.calls.size(), 1u);
  const std::string prefix = "msg 0 0 " + std::to_string(kBytes) + " '";
  EXPECT_EQ(editor.calls[0].compare(0, prefix.size(), prefix), 0);
  EXPECT_EQ(editor.calls[0].size(), prefix.size() + kBytes + 1);
}

TEST_F(WebViewTest, OnlyTheOwnPageSpeaksForThePlugin)
{
  const std::string message = R"({"msg":"SAMFUI","msgTag":3,"ctrlTag":0})";
  const std::string ownPage = view->pageURI;
  const std::string folder = ownPage.substr(0, ownPage.rfind('/'));

  view->PostMessage(message);
  EXPECT_EQ(editor.calls.size(), 1u) << "the page itself is heard";
  editor.calls.clear();

  const std::pair<std::string, bool> others[] = {
    {ownPage, false},                          // a frame inside the page
    {"file:///tmp/elsewhere.html", true},      // a file outside web/
    {folder + "/../outside/index.html", true}, // a way out of web/
    {folder + "x/index.html", true},           // a folder that only starts alike
    {"https://example.com/index.html", true},
    {"about:blank", true},
    {"data:text/html,hello", true},
  };
  for (const auto& [uri, topFrame] : others)
  {
    view->PostMessageFrom(message, uri, topFrame);
    EXPECT_TRUE(editor.calls.empty()) << uri;
  }

  editor.LoadHTML("<p>status</p>");
  view->FinishLoad();
  editor.calls.clear();
  view->PostMessage(message);
  EXPECT_TRUE(editor.calls.empty()) << "a status text put in the page's place";
}

} // namespace
} // namespace ondavel_test
