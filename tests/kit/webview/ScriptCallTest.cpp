// Which scripts the view may run as a call of a function with values, and the values the page
// then gets: exactly those it would read from the script's text, or else the text runs as is.
#include "kit/webview/ScriptCall.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ondavel_test
{
namespace
{

using Value = std::variant<double, std::string>;

TEST(ScriptCallTest, CallsWithLiteralArgumentsGiveTheValuesThePageWouldRead)
{
  struct Case
  {
    const char* script;
    const char* function;
    std::vector<Value> arguments;
  };
  const Case cases[] = {
    {"SPVFD(2, 0.500000)", "SPVFD", {2.0, 0.5}},
    {"SPVFD(1, 0.333333)", "SPVFD", {1.0, 0.333333}},
    {"SAMFD(-1, 5, 'AQ==')", "SAMFD", {-1.0, 5.0, std::string("AQ==")}},
    {"SCMFD(0, 0, 1, '')", "SCMFD", {0.0, 0.0, 1.0, std::string()}},
    {"SMMFD(144, 60, 127)", "SMMFD", {144.0, 60.0, 127.0}},
    {"EnablePluginFit()", "EnablePluginFit", {}},
    {"SetVersionLabel('1.0.0 \"beta\" <b>')", "SetVersionLabel", {std::string("1.0.0 \"beta\" <b>")}},
    {" $f_1 ( 9007199254740993 ,'a' ) ", "$f_1", {9007199254740992.0, std::string("a")}},
    {"f(-0)", "f", {-0.0}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.script);
    const std::optional<iplug::ScriptCall> call = iplug::ParseScriptCall(c.script);
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->function, c.function);
    EXPECT_EQ(call->arguments, c.arguments);
  }
  // The sign of a zero reaches the page too.
  EXPECT_TRUE(std::signbit(std::get<double>(iplug::ParseScriptCall("f(-0)")->arguments[0])));
}

// Each of these means something else to the page than a call with the values it shows, or is
// not a call at all: the view runs its text.
TEST(ScriptCallTest, AnyOtherScriptIsNotACall)
{
  const char* const scripts[] = {
    "",
    "f",
    "f(",
    "f(1",
    "f(1,)",
    "f(,1)",
    "f(1 2)",
    "f(1);",
    "f(1); g(2)",
    "f(1)\ng(2)",
    "f(1)(2)",
    "a.b(1)",
    "1f(2)",
    "f(012)", // octal
    "f(00)",
    "f(1e3)",
    "f(0x10)",
    "f(1.)",
    "f(.5)",
    "f(1.2.3)",
    "f(- 1)",
    "f(--1)",
    "f(1n)",
    "f('it\\'s')", // an escape
    "f('a\\nb')",
    "f('a\nb')",
    "f('a\tb')",
    "f('\xc3\xa9')", // outside ASCII
    "f(\"a\")",
    "f('a' + 'b')",
    "f(x)",
    "f('a)",
    "f(1)\t",
  };
  for (const char* script : scripts)
    EXPECT_FALSE(iplug::ParseScriptCall(script).has_value()) << script;
}

} // namespace
} // namespace ondavel_test
