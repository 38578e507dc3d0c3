// WebViewEditorDelegate: the editor delegate whose editor is a web page. It turns the page's
// JSON messages into parameter changes and messages for the plug-in, and the plug-in's
// messages into calls of the page's script functions:
//   "SPVFD(%i, %f)"            parameter index, normalised value (six decimals)
//   "SCVFD(%i, %f)"            control tag, normalised value
//   "SCMFD(%i, %i, %i, '%s')"  control tag, message tag, payload bytes, payload as base64
//   "SAMFD(%i, %i, '%s')"      message tag, base64 length + 1, payload as base64
//   "SMMFD(%i, %i, %i)"        MIDI status and data bytes
// Numbers are written the same in every locale. A script longer than the delegate's limit
// is cut there (and then does not run in the page).
#pragma once

#include "kit/iplug/IEditorDelegate.h"
#include "kit/iplug/IWebView.h"

#include <functional>
#include <string>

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

  // Opens the web view inside pParent at the editor size; returns its native view.
  void* OpenWindow(void* pParent) override;
  void CloseWindow() override;

  void SendControlValueFromDelegate(int ctrlTag, double normalizedValue) override;
  void SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize = 0, const void* pData = nullptr) override;
  void SendArbitraryMsgFromDelegate(int msgTag, int dataSize = 0, const void* pData = nullptr) override;
  void SendMidiMsgFromDelegate(const IMidiMsg& msg) override;
  // value is taken as normalised when normalized is true, else as the parameter's own value.
  void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) override;

  // The editor view (when the wrapper set one) and the web view take the new size at the
  // origin (scale 1), then EditorResizeFromUI(width, height, false).
  void OnParentWindowResize(int width, int height) override;

  // Dispatches a message of the page on its "msg" key; a malformed message is dropped.
  void OnMessageFromWebView(const char* jsonStr) override;
  // Runs the editor-initialisation function.
  void OnWebViewReady() override
  {
    if (mEditorInitFunc)
      mEditorInitFunc();
  }
  // Sends the parameter description (message tag -1), then OnUIOpen.
  void OnWebContentLoaded() override;

  // The parameter description: {"id":"params","params":[...]}, one object per parameter in
  // index order with its keys in alphabetical order.
  std::string GetParameterDescriptionJSON() const;

  void SetMaxJSStringLength(int length) { mMaxJSStringLength = length; }
  int GetMaxJSStringLength() const { return mMaxJSStringLength; }

  // Run when the web view has been created: the plug-in loads its page here.
  std::function<void()> mEditorInitFunc;

protected:
  int mMaxJSStringLength = kDefaultMaxJSStringLength;

private:
  // Cuts script to the limit and runs it in the page.
  void SendScript(std::string script);
};
} // namespace iplug
