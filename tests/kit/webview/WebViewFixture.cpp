#include "WebViewFixture.h"

namespace ondavel_test
{

TestEditor::TestEditor()
  : WebViewEditorDelegate(kNumTestParams)
{
  GetParam(kParamGain)->InitDouble("Gain", 50., 0., 100., 0.1, "%");
  GetParam(kParamCutoff)->InitFrequency("Cutoff", 1000., 20., 20000., 1.);
  GetParam(kParamMode)->InitEnum("Mode", 1, {"A", "B", "C"});
  GetParam(kParamMute)->InitBool("Mute", false);
  SetEditorSize(640, 360);
  mEditorInitFunc = [this] { LoadFile("index.html"); };
}

void TestEditor::SendArbitraryMsgFromUI(int msgTag, int ctrlTag, int dataSize, const void* pData)
{
  const std::string data(static_cast<const char*>(pData), pData ? static_cast<std::size_t>(dataSize) : 0);
  calls.push_back("msg " + std::to_string(msgTag) + " " + std::to_string(ctrlTag) + " " + std::to_string(dataSize) +
                  " '" + data + "'");
}

void TestEditor::SendMidiMsgFromUI(const iplug::IMidiMsg& msg)
{
  calls.push_back("midi " + std::to_string(msg.mStatus) + " " + std::to_string(msg.mData1) + " " +
                  std::to_string(msg.mData2));
}

bool TestEditor::OnKeyDown(const iplug::IKeyPress& key)
{
  calls.push_back("key down " + std::to_string(key.VK) + " '" + key.utf8 + "' " + std::to_string(key.S) +
                  std::to_string(key.C) + std::to_string(key.A));
  return true;
}

bool TestEditor::OnKeyUp(const iplug::IKeyPress& key)
{
  calls.push_back("key up " + std::to_string(key.VK) + " '" + key.utf8 + "'");
  return true;
}

void TestEditor::OnGetLocalDownloadPathForFile(const char* fileName, WDL_String& localPath)
{
  localPath.Set(downloadFolder.c_str());
  localPath.AppendFormatted(256, "/%s", fileName);
}

void WebViewTest::SetUp()
{
  iplug::SetWebViewBackendFactory(iplug::MakeScriptedWebViewBackendFactory(&view));
  ASSERT_NE(editor.OpenWindow(nullptr), nullptr);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->loadedFiles.size(), 1u) << "the test page web/index.html must lie beside the test program";
  view->FinishLoad();
  editor.calls.clear();
  view->scripts.clear();
}

void WebViewTest::TearDown()
{
  editor.CloseWindow();
  iplug::SetWebViewBackendFactory(nullptr);
}

std::vector<std::string> WebViewTest::TakeScripts()
{
  std::vector<std::string> scripts = std::move(view->scripts);
  view->scripts.clear();
  return scripts;
}

} // namespace ondavel_test
