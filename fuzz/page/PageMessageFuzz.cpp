// The instrument's page messages on arbitrary input: the first byte is the message tag (as a
// signed number, so every tag and many that are none come up), the second the control tag,
// the rest the payload. After the message one idle tick runs with the page counted as loaded
// (panels are cancelled, no view takes scripts). Besides the sanitizers' checks: the state
// texts stay strings of their stored length, and a request leaves a known panel or none.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "instrument/Ondavel.h"
#include "kit/cocoa/CocoaWorkspace.h"

namespace
{
class NoBrowser final : public cocoa::Workspace
{
public:
  bool OpenURL(const std::string&) override { return true; }
};

// The autosave and the user defaults stay in a folder of this run, removed at its end.
struct ConfigFolder
{
  ConfigFolder()
  {
    std::filesystem::create_directories(path);
    setenv("XDG_CONFIG_HOME", path.c_str(), 1);
  }
  ~ConfigFolder()
  {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  const std::filesystem::path path =
    std::filesystem::temp_directory_path() / ("ondavel-page-fuzz-" + std::to_string(getpid()));
};

Ondavel& Instrument()
{
  static ConfigFolder config;
  static std::unique_ptr<iplug::IPlugAPIBase> plug = [] {
    cocoa::Workspace::SetShared(std::make_unique<NoBrowser>());
    std::unique_ptr<iplug::IPlugAPIBase> made(iplug::MakePlug({}));
    made->OnParamReset(iplug::kReset);
    return made;
  }();
  return static_cast<Ondavel&>(*plug);
}

void CheckText(const WDL_String& text)
{
  if (text.GetLength() < 0 || std::strlen(text.Get()) != static_cast<size_t>(text.GetLength()))
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  constexpr size_t kHeaderBytes = 2;
  if (size < kHeaderBytes || size - kHeaderBytes > static_cast<size_t>(INT32_MAX))
    return 0;
  Ondavel& plug = Instrument();
  const int msgTag = static_cast<int8_t>(data[0]);
  const int ctrlTag = data[1];
  const int payloadSize = static_cast<int>(size - kHeaderBytes);
  plug.OnMessage(msgTag, ctrlTag, payloadSize, payloadSize > 0 ? data + kHeaderBytes : nullptr);
  {
    // A sample sent as bytes loads on the instrument's own thread, which records its path.
    const WDL_MutexLock lock = plug.LockStateTexts();
    CheckText(plug.mUIStateText);
    CheckText(plug.mSamplePath);
  }
  if (plug.mPendingDialog < kPendingDialogNone || plug.mPendingDialog > kPendingDialogOpenProject)
    std::abort();

  plug.mWebContentLoaded = true;
  plug.OnIdle();
  if (plug.mPendingDialog != kPendingDialogNone)
    std::abort();
  return 0;
}
