#include "kit/webview/ScriptCall.h"

#include <charconv>

namespace iplug
{
namespace
{

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$'; }
bool IsNamePart(char c) { return IsNameStart(c) || IsDigit(c); }

// Reads the script from its front, one token at a time.
class Reader
{
public:
  explicit Reader(std::string_view text)
    : mText(text)
  {
  }

  bool AtEnd() const { return mText.empty(); }
  char Peek() const { return mText.empty() ? '\0' : mText.front(); }

  void SkipSpaces()
  {
    while (Peek() == ' ')
      mText.remove_prefix(1);
  }

  bool Take(char c)
  {
    if (Peek() != c)
      return false;
    mText.remove_prefix(1);
    return true;
  }

  std::string_view TakeWhile(bool (*accept)(char))
  {
    std::size_t n = 0;
    while (n < mText.size() && accept(mText[n]))
      ++n;
    const std::string_view taken = mText.substr(0, n);
    mText.remove_prefix(n);
    return taken;
  }

  std::optional<std::string> Name()
  {
    if (!IsNameStart(Peek()))
      return std::nullopt;
    return std::string(TakeWhile(IsNamePart));
  }

  // A quoted string holds what it shows: every character up to the closing quote is its own.
  std::optional<std::string> QuotedString()
  {
    if (!Take('\''))
      return std::nullopt;
    const std::string_view content = TakeWhile([](char c) { return c >= ' ' && c <= '~' && c != '\'' && c != '\\'; });
    if (!Take('\''))
      return std::nullopt;
    return std::string(content);
  }

  // A page reads "012" as an octal number and "1e3" or "0x1" otherwise than decimals: only
  // plain decimals are taken, each as the nearest double, as the page reads it.
  std::optional<double> Number()
  {
    const std::string_view start = mText;
    Take('-');
    const std::string_view whole = TakeWhile(IsDigit);
    if (whole.empty() || (whole.size() > 1 && whole.front() == '0'))
      return std::nullopt;
    if (Take('.') && TakeWhile(IsDigit).empty())
      return std::nullopt;
    if (IsNamePart(Peek()) || Peek() == '.')
      return std::nullopt;
    const std::string_view literal = start.substr(0, start.size() - mText.size());
    double value = 0;
    const auto result = std::from_chars(literal.data(), literal.data() + literal.size(), value);
    if (result.ec != std::errc() || result.ptr != literal.data() + literal.size())
      return std::nullopt;
    return value;
  }

private:
  std::string_view mText;
};

} // namespace

std::optional<ScriptCall> ParseScriptCall(std::string_view script)
{
  Reader reader(script);
  ScriptCall call;
  reader.SkipSpaces();
  std::optional<std::string> name = reader.Name();
  if (!name)
    return std::nullopt;
  call.function = std::move(*name);
  reader.SkipSpaces();
  if (!reader.Take('('))
    return std::nullopt;
  reader.SkipSpaces();
  if (!reader.Take(')'))
  {
    do
    {
      reader.SkipSpaces();
      if (reader.Peek() == '\'')
      {
        std::optional<std::string> text = reader.QuotedString();
        if (!text)
          return std::nullopt;
        call.arguments.emplace_back(std::move(*text));
      }
      else if (std::optional<double> number = reader.Number())
        call.arguments.emplace_back(*number);
      else
        return std::nullopt;
      reader.SkipSpaces();
    } while (reader.Take(','));
    if (!reader.Take(')'))
      return std::nullopt;
  }
  reader.SkipSpaces();
  if (!reader.AtEnd())
    return std::nullopt;
  return call;
}

} // namespace iplug
