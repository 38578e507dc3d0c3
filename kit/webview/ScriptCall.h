// A script that is nothing but one call of a named function with literal arguments, the form
// of every call the editor delegate sends the page, fifty a second: "SAMFD(9, 17068, 'AAAA...')".
// A web view can run such a script as a call of that function with these values instead of
// compiling a new program from each text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace iplug
{

struct ScriptCall
{
  std::string function;
  std::vector<std::variant<double, std::string>> arguments;
};

// The call a script makes when it is exactly: a name, "(", arguments separated by commas,
// ")", with spaces between them allowed. An argument is a decimal number (a minus, digits,
// optionally a point and digits, no leading zero before other digits) or a single-quoted
// string of printable ASCII without quotes or backslashes; the values are those the page
// would read from the text. Anything else (escapes, expressions, several statements): none.
std::optional<ScriptCall> ParseScriptCall(std::string_view script);

} // namespace iplug
