// The page protocol (what each message of the page does, the load of a sample file by its
// path, and what the page is told of the sample) and the web view's hooks: the page has
// loaded, and the four steps of a download.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>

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
      // Decoded off this thread; the page hears of it from the idle pump.
      OndavelSampleLoader::Request request{OndavelSampleLoader::EOrigin::kSentBytes, {}, {}, RestoreGeneration()};
      const auto* bytes = static_cast<const unsigned char*>(pData);
      try
      {
        request.bytes.assign(bytes, bytes + size);
      }
      catch (const std::bad_alloc&)
      {
        SendSampleAnswer(kSampleAnswerFailed, {});
        return true;
      }
      mSampleLoader.Load(std::move(request));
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
    SendSampleAnswer(kSampleAnswerFailed, {});
}

void Ondavel::LoadCh2SampleFromUTF8Path(const char* path)
{
  mSampleLoader.Load({OndavelSampleLoader::EOrigin::kChosenFile, path ? path : "", {}, RestoreGeneration()});
}

void Ondavel::OnSampleLoadFinished(const OndavelSampleLoader::Request& request, bool loaded)
{
  const WDL_MutexLock lock = LockStateTexts();
  // A host may have restored a state since the load was asked for: its path then stays.
  if (request.restoreGeneration != mRestoreGeneration)
    return;
  switch (request.origin)
  {
    // A failed load by path forgets the path, so a state saved afterwards names no file.
    case OndavelSampleLoader::EOrigin::kChosenFile: mSamplePath.Set(loaded ? request.path.c_str() : ""); break;
    // A sample that arrived as bytes has no path to reload it from.
    case OndavelSampleLoader::EOrigin::kSentBytes:
      if (loaded)
        mSamplePath.Set("");
      break;
    // A restored path stays in the state even when its file cannot be read now.
    case OndavelSampleLoader::EOrigin::kRestoredFile: break;
  }
}

void Ondavel::SendSampleAnswer(unsigned char answer, std::string_view name)
{
  SendArbitraryMsgFromDelegate(kMsgTagSampleLoaded, kSampleLoadedBytes, &answer);
  if (!name.empty())
    SendArbitraryMsgFromDelegate(kMsgTagSampleName, static_cast<int>(name.size()), name.data());
}

void Ondavel::SendSampleStateToUI()
{
  const OndavelSampleStatus status = mSampleLoader.CurrentStatus();
  if (status.failures != mSampleFailuresShown)
  {
    mSampleFailuresShown = status.failures;
    SendSampleAnswer(kSampleAnswerFailed, status.failedName);
  }
  if (status.changes == mSampleChangesShown)
    return;
  mSampleChangesShown = status.changes;
  switch (status.state)
  {
    case ESampleState::kNone: SendSampleAnswer(kSampleAnswerNone, {}); break;
    case ESampleState::kLoading: SendSampleAnswer(kSampleAnswerLoading, status.name); break;
    case ESampleState::kLoaded: SendSampleAnswer(kSampleAnswerLoaded, status.name); break;
    case ESampleState::kMissing: SendSampleAnswer(kSampleAnswerMissing, status.name); break;
  }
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
  // A new page knows of no sample: the next tick tells it of one, but of no failure from before.
  const OndavelSampleStatus sample = mSampleLoader.CurrentStatus();
  mSampleChangesShown = sample.state == ESampleState::kNone ? sample.changes : kSampleStateNotShown;
  mSampleFailuresShown = sample.failures;
#ifdef ONDAVEL_APP_BUILD
  // The autosave is read at the first load of the process only. A later load (a reload, the
  // status text of a download) gets the state as it stands: reading the file again would undo
  // the changes made since it was last written.
  if (!mStateLoaded)
  {
    LoadAutoState();
    mStateLoaded = true;
    return;
  }
#endif
  // Every page after the first (in the plug-in, every page: a reopened editor, a reload) gets
  // the state as it stands, so its first change does not replace the stored page state.
  PushCurrentStateToUI();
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
