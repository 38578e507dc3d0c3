#include "kit/iplug/WebViewEditorDelegate.h"

#include "kit/wdl/base64.h"
#include "kit/iplug/WebViewMessages.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstring>
#include <type_traits>

namespace iplug
{
namespace
{

// The message tag of the parameter description.
constexpr int kParameterDescriptionTag = -1;
// "%f": six decimals.
constexpr int kValueDecimals = 6;

// As printf's "%f", but never with the locale's decimal comma (GTK sets the user's locale).
std::string Fixed(double value)
{
  char text[512];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, kValueDecimals);
  return std::string(text, result.ptr);
}

std::string Base64(int dataSize, const void* pData)
{
  const int size = pData && dataSize > 0 ? dataSize : 0;
  std::string text(static_cast<std::size_t>(wdl_base64encodedsize(size)) + 1, '\0');
  text.resize(static_cast<std::size_t>(wdl_base64encode(static_cast<const unsigned char*>(pData), text.data(), size)));
  return text;
}

const char* TypeName(IParam::EParamType type)
{
  switch (type)
  {
    case IParam::kTypeBool: return "bool";
    case IParam::kTypeInt: return "int";
    case IParam::kTypeEnum: return "enum";
    default: return "float";
  }
}

} // namespace

void* WebViewEditorDelegate::OpenWindow(void* pParent)
{
  return OpenWebView(pParent, 0.f, 0.f, static_cast<float>(GetEditorWidth()), static_cast<float>(GetEditorHeight()));
}

void WebViewEditorDelegate::CloseWindow() { CloseWebView(); }

void WebViewEditorDelegate::SendControlValueFromDelegate(int ctrlTag, double normalizedValue)
{
  SendScript("SCVFD(" + std::to_string(ctrlTag) + ", " + Fixed(normalizedValue) + ")");
}

void WebViewEditorDelegate::SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* pData)
{
  SendScript("SCMFD(" + std::to_string(ctrlTag) + ", " + std::to_string(msgTag) + ", " + std::to_string(dataSize) +
             ", '" + Base64(dataSize, pData) + "')");
}

void WebViewEditorDelegate::SendArbitraryMsgFromDelegate(int msgTag, int dataSize, const void* pData)
{
  const std::string encoded = Base64(dataSize, pData);
  SendScript("SAMFD(" + std::to_string(msgTag) + ", " + std::to_string(encoded.size() + 1) + ", '" + encoded + "')");
}

void WebViewEditorDelegate::SendMidiMsgFromDelegate(const IMidiMsg& msg)
{
  SendScript("SMMFD(" + std::to_string(msg.mStatus) + ", " + std::to_string(msg.mData1) + ", " +
             std::to_string(msg.mData2) + ")");
}

void WebViewEditorDelegate::SendParameterValueFromDelegate(int paramIdx, double value, bool normalized)
{
  if (!normalized)
  {
    const IParam* param = GetParam(paramIdx);
    if (!param)
      return;
    value = param->ToNormalized(value);
  }
  SendScript("SPVFD(" + std::to_string(paramIdx) + ", " + Fixed(value) + ")");
}

void WebViewEditorDelegate::OnParentWindowResize(int width, int height)
{
  if (IEditorView* view = GetEditorView())
    view->SetEditorViewFrame(0, 0, width, height);
  SetWebViewBounds(0.f, 0.f, static_cast<float>(width), static_cast<float>(height), 1.f);
  EditorResizeFromUI(width, height, false);
}

void WebViewEditorDelegate::OnMessageFromWebView(const char* jsonStr)
{
  if (!jsonStr)
    return;
  std::optional<WebViewMessage> message = ParseWebViewMessage(jsonStr, NParams());
  if (!message)
    return;
  std::visit(
    [this](auto& m) {
      using T = std::decay_t<decltype(m)>;
      if constexpr (std::is_same_v<T, ArbitraryMsgFromUI>)
        SendArbitraryMsgFromUI(m.msgTag, m.ctrlTag, static_cast<int>(m.data.size()),
                               m.data.empty() ? nullptr : m.data.data());
      else if constexpr (std::is_same_v<T, UndecodableMsgFromUI>)
        OnUndecodableMsgFromUI(m.msgTag, m.ctrlTag);
      else if constexpr (std::is_same_v<T, ParameterValueFromUI>)
        SendParameterValueFromUI(m.paramIdx, m.value);
      else if constexpr (std::is_same_v<T, ParameterGestureFromUI>)
      {
        if (m.begin)
          BeginInformHostOfParamChangeFromUI(m.paramIdx);
        else
          EndInformHostOfParamChangeFromUI(m.paramIdx);
      }
      else if constexpr (std::is_same_v<T, MidiMsgFromUI>)
        SendMidiMsgFromUI(m.msg);
      else if constexpr (std::is_same_v<T, PageDrawnFromUI>)
        MarkPageDrawn();
      else if (m.isUp)
        OnKeyUp(m.key);
      else
        OnKeyDown(m.key);
    },
    *message);
}

void WebViewEditorDelegate::OnWebContentLoaded()
{
  const std::string description = GetParameterDescriptionJSON();
  SendArbitraryMsgFromDelegate(kParameterDescriptionTag, static_cast<int>(description.size()), description.data());
  OnUIOpen();
}

std::string WebViewEditorDelegate::GetParameterDescriptionJSON() const
{
  nlohmann::json params = nlohmann::json::array();
  for (int i = 0; i < NParams(); ++i)
  {
    const IParam& param = *GetParam(i);
    params.push_back({{"default", param.GetDefault()},
                      {"display_type", static_cast<int>(param.GetDisplayType())},
                      {"id", i},
                      {"max", param.GetMax()},
                      {"min", param.GetMin()},
                      {"name", param.GetName()},
                      {"rate", "control"},
                      {"type", TypeName(param.Type())}});
  }
  const nlohmann::json description = {{"id", "params"}, {"params", params}};
  // A name that is not valid UTF-8 is written with replacement characters, never thrown on.
  return description.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void WebViewEditorDelegate::SendScript(std::string script)
{
  if (!HasWebView() || IsLoading())
    return;
  const std::size_t limit = mMaxJSStringLength > 0 ? static_cast<std::size_t>(mMaxJSStringLength) : 0;
  if (script.size() > limit)
    script.resize(limit);
  EvaluateJavaScript(script.c_str());
}
} // namespace iplug
