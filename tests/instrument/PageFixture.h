// The instrument with its page on the scripted web view: one private config, home and
// Desktop folder per test program (the user defaults and the autosave live there), scripted
// panels, a workspace that records the addresses it is asked to open, and helpers that read
// the scripts the instrument sent back as messages.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "instrument/Ondavel.h"
#include "kit/cocoa/CocoaWorkspace.h"
#include "kit/cocoa/ScriptedPanels.h"
#include "kit/iplug/HeadlessHost.h"
#include "kit/webview/ScriptedWebViewBackend.h"
#include "tests/support/InstrumentTestSupport.h"
#include "tests/instrument/RecordingWorkspace.h"

namespace ondavel_test
{
namespace fs = std::filesystem;

// A script the instrument sent, read back: its function, numbers and decoded payload.
struct SentScript
{
  std::string function; // "SAMFD", "SCMFD", "SPVFD" or the whole text of any other script
  std::vector<double> numbers;
  std::string payload; // decoded base64 argument, when there is one
};
SentScript ParseScript(const std::string& script);

// A SAMFD script as the kit writes it for a payload.
std::string SamfdScript(int msgTag, const std::string& payload);
// The scripts of a sample answer (an ESampleAnswer byte), with the name's when there is one.
std::vector<std::string> SampleAnswerScripts(unsigned char answer, const std::string& name = "");

// The folder this test program keeps its config (XDG_CONFIG_HOME), home and Desktop in.
fs::path TestFolder();
std::string WriteFile(const fs::path& path, const std::string& bytes);
std::string SineWavBytes(int frames = 4800);

class PageTest : public ::testing::Test
{
protected:
  void SetUp() override;
  void TearDown() override;

  // Opens the editor and finishes the page's load, then forgets what the load sent.
  void OpenPage();
  void ClosePage();
  // The scripts sent since the last call.
  std::vector<std::string> TakeScripts();
  void Tick() { plug.OnIdle(); }
  // Runs a message from the page through the bridge, as the page would post it.
  void Post(int msgTag, const std::string& payload);
  // Waits until the sample loads asked for have finished, ticks, and gives the sample answers
  // (kMsgTagSampleLoaded and kMsgTagSampleName) that the tick sent.
  std::vector<std::string> SampleAnswersOnceLoaded();

  iplug::HeadlessHost host;
  Ondavel& plug = static_cast<Ondavel&>(host.Plug());
  iplug::ScriptedWebViewBackend* view = nullptr;
  cocoa::ScriptedPanelBackend* panels = nullptr;
  RecordingWorkspace* workspace = nullptr;
  fs::path files; // a fresh folder for the test's own files
};

} // namespace ondavel_test
