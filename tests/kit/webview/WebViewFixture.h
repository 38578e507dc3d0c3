// A small web-view editor on the scripted backend: four parameters of the four kinds, every
// call from the page recorded in order, the page's folder found beside the test program.
#pragma once

#include "kit/iplug/WebViewEditorDelegate.h"
#include "kit/webview/ScriptedWebViewBackend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ondavel_test
{

enum ETestParams
{
  kParamGain = 0, // float, linear
  kParamCutoff,   // frequency, exponential
  kParamMode,     // enum
  kParamMute,     // bool
  kNumTestParams
};

class TestEditor : public iplug::WebViewEditorDelegate
{
public:
  TestEditor();

  void OnParamChange(int paramIdx) override { calls.push_back("param " + std::to_string(paramIdx)); }
  void SendArbitraryMsgFromUI(int msgTag, int ctrlTag, int dataSize, const void* pData) override;
  void BeginInformHostOfParamChangeFromUI(int paramIdx) override
  {
    calls.push_back("begin " + std::to_string(paramIdx));
  }
  void EndInformHostOfParamChangeFromUI(int paramIdx) override { calls.push_back("end " + std::to_string(paramIdx)); }
  void SendMidiMsgFromUI(const iplug::IMidiMsg& msg) override;
  void OnUndecodableMsgFromUI(int msgTag, int ctrlTag) override
  {
    calls.push_back("undecodable " + std::to_string(msgTag) + " " + std::to_string(ctrlTag));
  }
  bool OnKeyDown(const iplug::IKeyPress& key) override;
  bool OnKeyUp(const iplug::IKeyPress& key) override;
  void OnUIOpen() override
  {
    calls.push_back("ui open");
    WebViewEditorDelegate::OnUIOpen();
  }
  void OnWebContentLoaded() override
  {
    calls.push_back("content loaded");
    WebViewEditorDelegate::OnWebContentLoaded();
  }
  void OnGetLocalDownloadPathForFile(const char* fileName, WDL_String& localPath) override;
  bool OnCanDownloadMIMEType(const char* mimeType) override { return std::string(mimeType) != "text/html"; }
  void OnDownloadedFile(const char* path) override { calls.push_back(std::string("downloaded ") + path); }
  void OnFailedToDownloadFile(const char* path) override { calls.push_back(std::string("failed ") + path); }

  std::vector<std::string> calls;
  std::string downloadFolder;
};

// Opens the editor on a scripted view that has loaded the test page (web/index.html).
class WebViewTest : public ::testing::Test
{
protected:
  void SetUp() override;
  void TearDown() override;
  // The scripts sent since the last call.
  std::vector<std::string> TakeScripts();

  TestEditor editor;
  iplug::ScriptedWebViewBackend* view = nullptr;
};

} // namespace ondavel_test
