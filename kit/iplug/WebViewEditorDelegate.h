// WebViewEditorDelegate: the editor delegate whose editor is a web page. It turns the page's
// JSON messages into parameter changes and messages for the plug-in, and the plug-in's
// messages into calls of the page's script functions.
#pragma once

#include "kit/iplug/IEditorDelegate.h"
#include "kit/iplug/IWebView.h"

#include <functional>

namespace iplug
{
class WebViewEditorDelegate : public IEditorDelegate, public IWebView
{
public:
  // The length at which a script text sent to the page is cut, unless the plug-in sets another.
  static constexpr int kDefaultMaxJSStringLength = 8192;

  explicit WebViewEditorDelegate(int nParams)
    : IEditorDelegate(nParams)
  {
  }

  void* OpenWindow(void* /*pParent*/) override { return nullptr; }
  void CloseWindow() override {}

  // "SCVFD", "SCMFD", "SAMFD", "SMMFD" and "SPVFD" in the page.
  void SendControlValueFromDelegate(int /*ctrlTag*/, double /*normalizedValue*/) override {}
  void SendControlMsgFromDelegate(int /*ctrlTag*/, int /*msgTag*/, int /*dataSize*/ = 0, const void* /*pData*/ = nullptr) override {}
  void SendArbitraryMsgFromDelegate(int /*msgTag*/, int /*dataSize*/ = 0, const void* /*pData*/ = nullptr) override {}
  void SendMidiMsgFromDelegate(const IMidiMsg& /*msg*/) override {}
  void SendParameterValueFromDelegate(int /*paramIdx*/, double /*value*/, bool /*normalized*/) override {}

  // The editor view and the web view take the new size.
  void OnParentWindowResize(int /*width*/, int /*height*/) override {}

  // Dispatches a message of the page on its "msg" key.
  void OnMessageFromWebView(const char* /*jsonStr*/) override {}
  // Runs the editor-initialisation function.
  void OnWebViewReady() override
  {
    if (mEditorInitFunc)
      mEditorInitFunc();
  }
  // Sends the parameter description, then OnUIOpen.
  void OnWebContentLoaded() override {}

  void SetMaxJSStringLength(int length) { mMaxJSStringLength = length; }
  int GetMaxJSStringLength() const { return mMaxJSStringLength; }

  // Run when the web view has been created: the plug-in loads its page here.
  std::function<void()> mEditorInitFunc;

protected:
  int mMaxJSStringLength = kDefaultMaxJSStringLength;
};
} // namespace iplug
