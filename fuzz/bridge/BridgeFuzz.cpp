// The bridge's message dispatch on arbitrary text posted by a page: whatever arrives, the
// editor is called only with well-formed values (an index among its parameters, a payload
// whose size matches its bytes) and nothing crashes, leaks or reads out of bounds.
#include "kit/iplug/WebViewEditorDelegate.h"
#include "kit/iplug/WebViewMessages.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

constexpr int kNumParams = 3;
constexpr std::size_t kSmallPayloadLimit = 16;

class FuzzEditor final : public iplug::WebViewEditorDelegate
{
public:
  FuzzEditor()
    : WebViewEditorDelegate(kNumParams)
  {
    GetParam(0)->InitDouble("Gain", 50., 0., 100., 0.1);
    GetParam(1)->InitFrequency("Cutoff", 1000., 20., 20000., 1.);
    GetParam(2)->InitEnum("Mode", 0, {"A", "B"});
  }

  void OnParamChange(int paramIdx) override
  {
    if (paramIdx < 0 || paramIdx >= kNumParams || !std::isfinite(GetParam(paramIdx)->Value()))
      std::abort();
  }
  void SendArbitraryMsgFromUI(int, int, int dataSize, const void* pData) override
  {
    if (dataSize < 0 || (dataSize > 0) != (pData != nullptr))
      std::abort();
    checksum = 0;
    for (int i = 0; i < dataSize; ++i) // every byte must be readable
      checksum += static_cast<const unsigned char*>(pData)[i];
  }
  void BeginInformHostOfParamChangeFromUI(int paramIdx) override { OnParamChange(paramIdx); }
  void EndInformHostOfParamChangeFromUI(int paramIdx) override { OnParamChange(paramIdx); }

  unsigned checksum = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static FuzzEditor editor;
  const std::string text(reinterpret_cast<const char*>(data), size);
  editor.OnMessageFromWebView(text.c_str());
  if (const auto message = iplug::ParseWebViewMessage(text, kNumParams, kSmallPayloadLimit))
    if (const auto* arbitrary = std::get_if<iplug::ArbitraryMsgFromUI>(&*message))
      if (arbitrary->data.size() > kSmallPayloadLimit)
        std::abort();
  return 0;
}
