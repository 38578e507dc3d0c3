// The page protocol (what each message of the page does, and the load of a sample file by its
// path) and the web view's hooks: the page has loaded, and the four steps of a download.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "instrument/Ondavel.h"
#include "instrument/OndavelFiles.h"
#include "instrument/OndavelProtocol.h"
#include "instrument/OndavelSettings.h"
#include "instrument/OndavelVersion.h"
#include "kit/iplug/IPlugPaths.h"
#include "kit/webview/WebViewRules.h"
#include "platform/mac/MacOpenURL.h"
#include "platform/mac/OndavelMacFiles.h"

namespace
{
#ifdef ONDAVEL_PLUGIN_BUILD
constexpr const char* kEnablePluginFitScript = "if (typeof EnablePluginFit === 'function') EnablePluginFit();";
#endif

constexpr const char* kHTMLMimeType = "text/html";
// A slash and at most 255 characters of the suggested name.
constexpr int kMaxDownloadNameAppend = 256;
constexpr int kMaxStatusTextLength = 64;

// The part of the path after its last "/" or "\", whichever stands later.
std::string_view FileNameOf(std::string_view path)
{
  const size_t separator = path.find_last_of("/\\");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

// The status text replaces the page; the path inside it is shown as text, never as markup.
void ShowDownloadStatus(iplug::IWebView& view, const char* format, const char* path)
{
  WDL_String status;
  status.SetFormatted(kMaxStatusTextLength, format, path ? path : "");
  view.LoadHTML(iplug::EscapeHTML(status.Get()).c_str());
}
} // namespace

bool Ondavel::OnMessage(int msgTag, int /*ctrlTag*/, int dataSize, const void* pData)
{
  const int size = pData ? std::max(dataSize, 0) : 0;
  switch (msgTag)
  {
    case kMsgTagSampleData:
    {
      const uint64_t generation = RestoreGeneration();
      const bool loaded =
        size > 0 && mSample.Publish(static_cast<const unsigned char*>(pData), static_cast<unsigned long>(size));
      SendSampleLoaded(loaded);
      // A sample that arrived as bytes has no path to reload it from.
      if (loaded)
        SetSamplePathUnlessRestored(generation, "");
      return true;
    }
    case kMsgTagBrowseSample: mPendingDialog = kPendingDialogOpenSample; return true;
    case kMsgTagUIState:
    {
      const char* text = static_cast<const char*>(pData);
      const void* zero = size > 0 ? std::memchr(text, 0, static_cast<size_t>(size)) : nullptr;
      const int length = zero ? static_cast<int>(static_cast<const char*>(zero) - text) : size;
      {
        const WDL_MutexLock lock = LockStateTexts();
        mUIStateText.Set(length > 0 ? text : "", length);
      }
#ifdef ONDAVEL_APP_BUILD
      if (mStateLoaded)
        mStateDirty = true;
#endif
      return true;
    }
    case kMsgTagSaveProject: mPendingDialog = kPendingDialogSaveProject; return true;
    case kMsgTagOpenProject: mPendingDialog = kPendingDialogOpenProject; return true;
    case kMsgTagOpenWebPage: MacOpenURL(kProductPageURL); return true;
    default: return false;
  }
}

void Ondavel::OnUndecodableMsgFromUI(int msgTag, int /*ctrlTag*/)
{
  // The page waits for the answer to a sample it sent, whatever became of its bytes; any
  // other message without its payload is dropped.
  if (msgTag == kMsgTagSampleData)
    SendSampleLoaded(false);
}

void Ondavel::LoadCh2SampleFromUTF8Path(const char* path)
{
  LoadSampleFromPath(path, EFailedLoad::kForgetPath, RestoreGeneration());
}

void Ondavel::LoadSampleFromPath(const char* path, EFailedLoad onFailure, uint64_t generation)
{
  // A copy: the caller may pass mSamplePath's own text, which this load replaces.
  const std::string pathText = path ? path : "";
  void* access = OndavelMacBeginFileAccess(pathText.c_str());
  iplug::IByteChunk bytes;
  // A file that cannot be opened, is empty or reads short fails like one that does not decode.
  const bool loaded = OndavelReadChunkFromFile(pathText.c_str(), bytes) &&
                      mSample.Publish(bytes.GetData(), static_cast<unsigned long>(bytes.Size()));
  bytes.Clear();
  OndavelMacEndFileAccess(access);
#ifdef ONDAVEL_PLUGIN_BUILD
  if (mHostCallPointForTests)
    mHostCallPointForTests(EHostCallPoint::kSampleFileRead);
#endif
  SendSampleLoaded(loaded);
  // A host may have restored a state while the file was read: its path then stays.
  if (loaded)
  {
    SetSamplePathUnlessRestored(generation, pathText.c_str());
    const std::string_view name = FileNameOf(pathText);
    if (!name.empty())
      SendArbitraryMsgFromDelegate(kMsgTagSampleName, static_cast<int>(name.size()), name.data());
  }
  else if (onFailure == EFailedLoad::kForgetPath)
  {
    SetSamplePathUnlessRestored(generation, "");
  }
}

void Ondavel::SendSampleLoaded(bool loaded)
{
  const unsigned char answer = loaded ? 1 : 0;
  SendArbitraryMsgFromDelegate(kMsgTagSampleLoaded, kSampleLoadedBytes, &answer);
}

void Ondavel::OnWebContentLoaded()
{
  OndavelBase::OnWebContentLoaded();
  // The version travels as a literal of the script.
  const std::string setVersionLabel =
    std::string("if (typeof SetVersionLabel === 'function') { SetVersionLabel('") + kOndavelVersionText + "'); }";
  EvaluateJavaScript(setVersionLabel.c_str());
#ifdef ONDAVEL_PLUGIN_BUILD
  EvaluateJavaScript(kEnablePluginFitScript);
#endif
  mWebContentLoaded = true;
#ifdef ONDAVEL_APP_BUILD
  // The autosave is read at the first load of the process only. A later load (a reload, the
  // status text of a download) gets the state as it stands: reading the file again would undo
  // the changes made since it was last written.
  if (!mStateLoaded)
  {
    LoadAutoState();
    mStateLoaded = true;
  }
  else
  {
    PushCurrentStateToUI();
  }
#endif
}

bool Ondavel::OnCanDownloadMIMEType(const char* mimeType)
{
  return !mimeType || std::strcmp(mimeType, kHTMLMimeType) != 0;
}

void Ondavel::OnGetLocalDownloadPathForFile(const char* fileName, WDL_String& localPath)
{
  iplug::DesktopPath(localPath);
  localPath.AppendFormatted(kMaxDownloadNameAppend, "/%s", fileName ? fileName : "");
}

void Ondavel::OnDownloadedFile(const char* path) { ShowDownloadStatus(*this, "Downloaded file to %s\n", path); }

void Ondavel::OnFailedToDownloadFile(const char* path)
{
  ShowDownloadStatus(*this, "Failed to download file to %s\n", path);
}
