#include "PageFixture.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "instrument/OndavelProtocol.h"
#include "kit/wdl/base64.h"

namespace ondavel_test
{

fs::path TestFolder()
{
  // Set once, before anything reads the environment: the user defaults keep their first path.
  static const fs::path folder = [] {
    const fs::path made = fs::temp_directory_path() / ("ondavel-page-" + std::to_string(::getpid()));
    fs::create_directories(made / "config");
    fs::create_directories(made / "home" / "Desktop");
    setenv("XDG_CONFIG_HOME", (made / "config").c_str(), 1);
    setenv("HOME", (made / "home").c_str(), 1);
    return made;
  }();
  return folder;
}

namespace
{
// Makes the folder (and sets the environment) before any test runs, and removes it when the
// program ends.
struct TestFolderCleanup
{
  TestFolderCleanup() { TestFolder(); }
  ~TestFolderCleanup()
  {
    std::error_code ignored;
    fs::remove_all(TestFolder(), ignored);
  }
} sCleanup;
} // namespace

std::string WriteFile(const fs::path& path, const std::string& bytes)
{
  std::ofstream(path, std::ios::binary) << bytes;
  return path.string();
}

std::string SineWavBytes(int frames)
{
  const std::vector<unsigned char> wav = MakeSineWav(frames, static_cast<int>(kTestRate), 440.0);
  return std::string(wav.begin(), wav.end());
}

SentScript ParseScript(const std::string& script)
{
  SentScript parsed;
  parsed.function = script;
  const size_t open = script.find('(');
  const std::string name = script.substr(0, open);
  if (open == std::string::npos || script.back() != ')' || (name != "SAMFD" && name != "SCMFD" && name != "SPVFD"))
    return parsed;
  parsed.function = name;
  std::string arguments = script.substr(open + 1, script.size() - open - 2);
  const size_t quote = arguments.find('\'');
  std::string encoded;
  if (quote != std::string::npos)
  {
    encoded = arguments.substr(quote + 1, arguments.rfind('\'') - quote - 1);
    arguments.resize(arguments.rfind(',', quote));
  }
  for (size_t start = 0; start < arguments.size();)
  {
    const size_t comma = arguments.find(',', start);
    parsed.numbers.push_back(std::stod(arguments.substr(start, comma - start)));
    start = comma == std::string::npos ? arguments.size() : comma + 1;
  }
  std::string decoded(static_cast<size_t>(wdl_base64decodedmaxsize(static_cast<int>(encoded.size()))), '\0');
  const int size = wdl_base64decode(encoded.data(), static_cast<int>(encoded.size()),
                                    reinterpret_cast<unsigned char*>(decoded.data()), static_cast<int>(decoded.size()));
  decoded.resize(static_cast<size_t>(std::max(size, 0)));
  parsed.payload = decoded;
  return parsed;
}

std::string SamfdScript(int msgTag, const std::string& payload)
{
  const int size = static_cast<int>(payload.size());
  std::string encoded(static_cast<size_t>(wdl_base64encodedsize(size)) + 1, '\0');
  encoded.resize(static_cast<size_t>(
    wdl_base64encode(reinterpret_cast<const unsigned char*>(payload.data()), encoded.data(), size)));
  return "SAMFD(" + std::to_string(msgTag) + ", " + std::to_string(encoded.size() + 1) + ", '" + encoded + "')";
}

std::vector<std::string> SampleAnswerScripts(unsigned char answer, const std::string& name)
{
  std::vector<std::string> scripts{SamfdScript(kMsgTagSampleLoaded, std::string(1, static_cast<char>(answer)))};
  if (!name.empty())
    scripts.push_back(SamfdScript(kMsgTagSampleName, name));
  return scripts;
}

void PageTest::SetUp()
{
  const fs::path folder = TestFolder();
  for (const char* sub : {"config", "home/Desktop"})
  {
    fs::remove_all(folder / sub);
    fs::create_directories(folder / sub);
  }
  files = folder / "files";
  fs::remove_all(files);
  fs::create_directories(files);

  iplug::SetWebViewBackendFactory(iplug::MakeScriptedWebViewBackendFactory(&view));
  auto backend = std::make_unique<cocoa::ScriptedPanelBackend>();
  panels = backend.get();
  cocoa::SetPanelBackend(std::move(backend));
  auto recorder = std::make_unique<RecordingWorkspace>();
  workspace = recorder.get();
  cocoa::Workspace::SetShared(std::move(recorder));
  host.Reset(kTestRate);
}

void PageTest::TearDown()
{
  ClosePage();
  iplug::SetWebViewBackendFactory(nullptr);
  cocoa::SetPanelBackend(nullptr);
  cocoa::Workspace::SetShared(nullptr);
}

void PageTest::OpenPage()
{
  ASSERT_NE(plug.OpenWindow(nullptr), nullptr);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->loadedFiles.size(), 1u) << "web/index.html must lie beside the test program";
  view->FinishLoad();
  view->scripts.clear();
}

void PageTest::ClosePage()
{
  if (view)
    plug.CloseWindow();
  view = nullptr;
}

std::vector<std::string> PageTest::TakeScripts()
{
  if (!view)
    return {};
  std::vector<std::string> scripts = std::move(view->scripts);
  view->scripts.clear();
  return scripts;
}

void PageTest::Post(int msgTag, const std::string& payload)
{
  ASSERT_NE(view, nullptr) << "the page posts through its view";
  const std::string samfd = SamfdScript(msgTag, payload);
  const std::string encoded = samfd.substr(samfd.find('\'') + 1, samfd.rfind('\'') - samfd.find('\'') - 1);
  std::string body = R"({"msg":"SAMFUI","msgTag":)" + std::to_string(msgTag) + R"(,"ctrlTag":0)";
  if (!payload.empty())
    body += R"(,"data":")" + encoded + '"';
  view->PostMessage(body + "}");
}

std::vector<std::string> PageTest::SampleAnswersOnceLoaded()
{
  plug.mSampleLoader.WaitUntilIdle();
  Tick();
  std::vector<std::string> answers;
  for (std::string& script : TakeScripts())
  {
    const SentScript sent = ParseScript(script);
    if (sent.function == "SAMFD" && !sent.numbers.empty() &&
        (sent.numbers[0] == double(kMsgTagSampleLoaded) || sent.numbers[0] == double(kMsgTagSampleName)))
      answers.push_back(std::move(script));
  }
  return answers;
}

} // namespace ondavel_test
