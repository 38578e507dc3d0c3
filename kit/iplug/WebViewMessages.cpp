#include "kit/iplug/WebViewMessages.h"

#include "kit/wdl/base64.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <utility>

namespace iplug
{
namespace
{

using Json = nlohmann::json;

constexpr int kMaxMidiByte = 255;
constexpr std::size_t kMaxKeyTextBytes = sizeof(IKeyPress::utf8) - 1;

std::optional<int> IntAt(const Json& object, const char* key, long long minValue = INT_MIN,
                         long long maxValue = INT_MAX)
{
  const auto it = object.find(key);
  if (it == object.end())
    return std::nullopt;
  if (it->is_number_unsigned())
  {
    const auto value = it->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(maxValue))
      return std::nullopt;
    return static_cast<int>(value);
  }
  if (!it->is_number_integer())
    return std::nullopt;
  const auto value = it->get<std::int64_t>();
  if (value < minValue || value > maxValue)
    return std::nullopt;
  return static_cast<int>(value);
}

std::optional<bool> BoolAt(const Json& object, const char* key)
{
  const auto it = object.find(key);
  if (it == object.end() || !it->is_boolean())
    return std::nullopt;
  return it->get<bool>();
}

std::optional<std::vector<unsigned char>> DecodePayload(std::string_view text, std::size_t maxPayloadBytes)
{
  if (text.size() > static_cast<std::size_t>(INT_MAX) || text.size() / 4 * 3 > maxPayloadBytes + 2)
    return std::nullopt;
  const int length = static_cast<int>(text.size());
  std::vector<unsigned char> data(static_cast<std::size_t>(wdl_base64decodedmaxsize(length)));
  const int size = wdl_base64decode(text.data(), length, data.data(), static_cast<int>(data.size()));
  if (size < 0 || static_cast<std::size_t>(size) > maxPayloadBytes)
    return std::nullopt;
  data.resize(static_cast<std::size_t>(size));
  return data;
}

// The payload of an arbitrary message: its "data" string, or plainData where the parse left
// that string's text out (see PlainDataString).
std::optional<std::vector<unsigned char>> PayloadOf(const Json& object, std::optional<std::string_view> plainData,
                                                    std::size_t maxPayloadBytes)
{
  const auto it = object.find("data");
  if (it == object.end() || !it->is_string())
    return std::vector<unsigned char>();
  return DecodePayload(plainData ? *plainData : std::string_view(it->get_ref<const std::string&>()), maxPayloadBytes);
}

std::optional<WebViewMessage> ReadArbitrary(const Json& object, std::optional<std::string_view> plainData,
                                            std::size_t maxPayloadBytes)
{
  const auto msgTag = IntAt(object, "msgTag");
  const auto ctrlTag = IntAt(object, "ctrlTag");
  if (!msgTag || !ctrlTag)
    return std::nullopt;
  auto data = PayloadOf(object, plainData, maxPayloadBytes);
  if (!data)
    return UndecodableMsgFromUI{*msgTag, *ctrlTag};
  return ArbitraryMsgFromUI{*msgTag, *ctrlTag, std::move(*data)};
}

std::optional<WebViewMessage> ReadParameterValue(const Json& object, int nParams)
{
  const auto paramIdx = IntAt(object, "paramIdx", 0, nParams - 1);
  const auto value = object.find("value");
  if (!paramIdx || value == object.end() || !value->is_number())
    return std::nullopt;
  const double normalized = value->get<double>();
  if (!std::isfinite(normalized))
    return std::nullopt;
  return ParameterValueFromUI{*paramIdx, normalized};
}

std::optional<WebViewMessage> ReadGesture(const Json& object, int nParams, bool begin)
{
  const auto paramIdx = IntAt(object, "paramIdx", 0, nParams - 1);
  if (!paramIdx)
    return std::nullopt;
  return ParameterGestureFromUI{*paramIdx, begin};
}

std::optional<WebViewMessage> ReadMidi(const Json& object)
{
  const auto status = IntAt(object, "statusByte", 0, kMaxMidiByte);
  const auto data1 = IntAt(object, "dataByte1", 0, kMaxMidiByte);
  const auto data2 = IntAt(object, "dataByte2", 0, kMaxMidiByte);
  if (!status || !data1 || !data2)
    return std::nullopt;
  MidiMsgFromUI message;
  message.msg.mStatus = static_cast<std::uint8_t>(*status);
  message.msg.mData1 = static_cast<std::uint8_t>(*data1);
  message.msg.mData2 = static_cast<std::uint8_t>(*data2);
  return message;
}

std::optional<WebViewMessage> ReadKey(const Json& object)
{
  const auto keyCode = IntAt(object, "keyCode");
  const auto shift = BoolAt(object, "S");
  const auto control = BoolAt(object, "C");
  const auto alt = BoolAt(object, "A");
  const auto isUp = BoolAt(object, "isUp");
  const auto utf8 = object.find("utf8");
  if (!keyCode || !shift || !control || !alt || !isUp || utf8 == object.end() || !utf8->is_string())
    return std::nullopt;
  const std::string& text = utf8->get_ref<const std::string&>();
  if (text.size() > kMaxKeyTextBytes)
    return std::nullopt;
  KeyPressFromUI message;
  std::memcpy(message.key.utf8, text.data(), text.size());
  message.key.VK = *keyCode;
  message.key.S = *shift;
  message.key.C = *control;
  message.key.A = *alt;
  message.isUp = *isUp;
  return message;
}

bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where the text of the object's one top-level "data" string lies, when that text reads the same
// raw as parsed: printable ASCII without an escape. A page's sample travels there as base64 of
// up to a gigabyte or so, which the JSON parser would take seconds to copy a character at a
// time; the rest of the message is parsed with that string left empty, so the message is still
// refused whole when any part of it is malformed. Empty when there is no such string, or when a
// key is written with an escape or "data" comes twice (the parser then reads the message whole).
std::optional<std::pair<std::size_t, std::size_t>> PlainDataString(std::string_view json)
{
  std::optional<std::pair<std::size_t, std::size_t>> span;
  int depth = 0;
  bool expectKey = false;
  bool afterDataKey = false; // the last top-level key was "data" and its value has not begun
  for (std::size_t i = 0; i < json.size(); ++i)
  {
    const char c = json[i];
    if (c == '"')
    {
      const std::size_t begin = ++i;
      bool plain = true;
      for (; i < json.size() && json[i] != '"'; ++i)
      {
        const auto byte = static_cast<unsigned char>(json[i]);
        plain = plain && byte >= 0x20 && byte < 0x80 && byte != '\\';
        if (byte == '\\')
          ++i;
      }
      if (i >= json.size())
        return std::nullopt;
      const std::string_view text = json.substr(begin, i - begin);
      if (depth == 1 && expectKey)
      {
        if (text.find('\\') != std::string_view::npos || (text == "data" && span))
          return std::nullopt;
        afterDataKey = text == "data";
        expectKey = false;
      }
      else if (depth == 1 && afterDataKey)
      {
        if (!plain)
          return std::nullopt;
        span = {begin, i};
        afterDataKey = false;
      }
      continue;
    }
    if (c == '{' || c == '[')
      expectKey = ++depth == 1 && c == '{';
    else if (c == '}' || c == ']')
      --depth;
    else if (c == ',' && depth == 1)
      expectKey = true;
    if (!IsJsonSpace(c) && c != ':')
      afterDataKey = false;
  }
  return span;
}

} // namespace

std::optional<WebViewMessage> ParseWebViewMessage(std::string_view json, int nParams, std::size_t maxPayloadBytes)
{
  // The message's one large string, when it can be, is left out of the parse and read raw.
  const auto dataSpan = PlainDataString(json);
  std::optional<std::string_view> plainData;
  Json object;
  if (dataSpan)
  {
    plainData = json.substr(dataSpan->first, dataSpan->second - dataSpan->first);
    std::string rest(json.substr(0, dataSpan->first));
    rest.append(json.substr(dataSpan->second));
    object = Json::parse(rest.begin(), rest.end(), nullptr, false);
  }
  else
  {
    object = Json::parse(json.begin(), json.end(), nullptr, false);
  }
  if (!object.is_object())
    return std::nullopt;
  const auto kind = object.find("msg");
  if (kind == object.end() || !kind->is_string())
    return std::nullopt;
  const std::string& name = kind->get_ref<const std::string&>();
  if (name == "SAMFUI")
    return ReadArbitrary(object, plainData, maxPayloadBytes);
  if (name == "SPVFUI")
    return ReadParameterValue(object, nParams);
  if (name == "BPCFUI" || name == "EPCFUI")
    return ReadGesture(object, nParams, name == "BPCFUI");
  if (name == "SMMFUI")
    return ReadMidi(object);
  if (name == "SKPFUI")
    return ReadKey(object);
  if (name == "PageDrawn")
    return PageDrawnFromUI{};
  return std::nullopt;
}

} // namespace iplug
