// The idle pump: on every tick of the framework's 20 ms timer, once the page has loaded, it
// runs the panel the page asked for, pushes a freshly restored state to the page, tells it
// what became of the sample, sends the spectrum frames the audio thread queued, the grain
// report and the scope snapshot (while the page can be seen: a hidden one would only be kept
// busy by them), and in the application writes the autosave when it is due.
#include <array>
#include <cstring>

#include "instrument/Ondavel.h"
#include "instrument/OndavelProtocol.h"
#include "platform/mac/OndavelMacFiles.h"

static_assert(kScopeFrames < kScopeRingSize, "a snapshot is a part of the ring");

void Ondavel::OnIdle()
{
  if (!mWebContentLoaded)
    return;
  if (mPendingDialog != kPendingDialogNone)
    RunPendingDialog();
  if (TakeRestorePending())
    PushRestoreToUI();
  SendSampleStateToUI();
  if (IsWebViewVisible())
  {
    mSpectrumSender.TransmitData(*this);
    SendGrainReport();
    SendScopeSnapshot();
  }
  else
  {
    // The page resumes with what plays when it is seen again.
    mSpectrumSender.DiscardData();
    mCh2.mGrainsSpawned.exchange(0);
  }
#ifdef ONDAVEL_APP_BUILD
  AutoSaveIfDue();
#endif
}

bool Ondavel::TakeRestorePending()
{
#ifdef ONDAVEL_PLUGIN_BUILD
  // The host may restore a state while the editor is closed: it waits for the next page.
  if (!HasWebView() || IsLoading())
    return false;
#endif
  const WDL_MutexLock lock = LockStateTexts();
  const bool pending = mRestorePending;
  mRestorePending = false;
  return pending;
}

void Ondavel::RunPendingDialog()
{
  // Cleared before the panel shows: ticks keep running inside its modal loop.
  const int dialog = mPendingDialog;
  mPendingDialog = kPendingDialogNone;
  if (dialog != kPendingDialogOpenProject && dialog != kPendingDialogSaveProject && dialog != kPendingDialogOpenSample)
    return;
  const bool save = dialog == kPendingDialogSaveProject;
  const OndavelMacFileKind kind = dialog == kPendingDialogOpenSample ? kFileKindSample : kFileKindProject;
  auto openChosen = [this, dialog](const char* path) {
    if (dialog == kPendingDialogOpenProject)
      LoadProjectFromPath(path);
    else if (dialog == kPendingDialogSaveProject)
      SaveProjectToPath(path);
    else
      LoadCh2SampleFromUTF8Path(path);
  };
#ifdef ONDAVEL_PLUGIN_BUILD
  // The host's thread never waits for a person: the panel is a request to the editor's helper,
  // and the chosen file is handled on the tick its answer arrives (never, when the editor
  // closed first). The editor's view owns the request, so the instrument outlives it.
  OndavelMacBeginBrowseFile(save, kind, GetWebViewNativeView(), openChosen);
#else
  WDL_String path;
  if (OndavelMacBrowseFile(save, kind, path))
    openChosen(path.Get());
#endif
}

void Ondavel::PushRestoreToUI()
{
  // The restored sample is loading already (the restore asked for it); the page hears of it in
  // the tick's sample step.
  PushStateToUI(mRestoredUIStateText);
}

void Ondavel::PushCurrentStateToUI() { PushStateToUI(mUIStateText); }

void Ondavel::PushStateToUI(const WDL_String& pageState)
{
  for (int i = 0; i <= kLastSoundParam; ++i)
    SendParameterValueFromDelegate(i, GetParam(i)->GetNormalized(), true);
  WDL_String text;
  {
    const WDL_MutexLock lock = LockStateTexts();
    text.Set(pageState.Get());
  }
  if (text.GetLength() > 0)
    SendArbitraryMsgFromDelegate(kMsgTagRestoredUIState, text.GetLength(), text.Get());
}

void Ondavel::SendGrainReport()
{
  const int count = mCh2.mGrainsSpawned.exchange(0);
  if (count <= 0)
    return;
  const float pan = mCh2.mLastGrainPan;
  std::array<unsigned char, kGrainReportBytes> report;
  static_assert(sizeof count + sizeof pan == kGrainReportBytes);
  std::memcpy(report.data(), &count, sizeof count);
  std::memcpy(report.data() + sizeof count, &pan, sizeof pan);
  SendArbitraryMsgFromDelegate(kMsgTagGrainReport, kGrainReportBytes, report.data());
}

void Ondavel::SendScopeSnapshot()
{
  // The newest kScopeFrames frames, oldest first: the last one is the frame before the write
  // position.
  std::array<float, 2 * kScopeFrames> values;
  static_assert(sizeof values == kScopeBytes);
  const int start = (mScopeWritePos.load(std::memory_order_relaxed) + kScopeRingSize - kScopeFrames) & kScopeRingMask;
  for (int i = 0; i < kScopeFrames; ++i)
  {
    const int index = (start + i) & kScopeRingMask;
    values[i] = mScopeBufferL[index].load(std::memory_order_relaxed);
    values[kScopeFrames + i] = mScopeBufferR[index].load(std::memory_order_relaxed);
  }
  SendArbitraryMsgFromDelegate(kMsgTagScope, kScopeBytes, values.data());
}
