#include "kit/iplug/WebViewMessages.h"

#include "kit/wdl/base64.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>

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

std::optional<std::vector<unsigned char>> PayloadOf(const Json& object, std::size_t maxPayloadBytes)
{
  const auto it = object.find("data");
  if (it == object.end() || !it->is_string())
    return std::vector<unsigned char>();
  const std::string& text = it->get_ref<const std::string&>();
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

std::optional<WebViewMessage> ReadArbitrary(const Json& object, std::size_t maxPayloadBytes)
{
  const auto msgTag = IntAt(object, "msgTag");
  const auto ctrlTag = IntAt(object, "ctrlTag");
  if (!msgTag || !ctrlTag)
    return std::nullopt;
  auto data = PayloadOf(object, maxPayloadBytes);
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

} // namespace

std::optional<WebViewMessage> ParseWebViewMessage(std::string_view json, int nParams, std::size_t maxPayloadBytes)
{
  const Json object = Json::parse(json.begin(), json.end(), nullptr, false);
  if (!object.is_object())
    return std::nullopt;
  const auto kind = object.find("msg");
  if (kind == object.end() || !kind->is_string())
    return std::nullopt;
  const std::string& name = kind->get_ref<const std::string&>();
  if (name == "SAMFUI")
    return ReadArbitrary(object, maxPayloadBytes);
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
