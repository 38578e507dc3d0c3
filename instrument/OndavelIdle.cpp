// The idle pump: on every tick of the framework's 20 ms timer, once the page has loaded, it
// runs the panel the page asked for, pushes a freshly restored state to the page, sends the
// spectrum frames the audio thread queued, the grain report and the scope snapshot (while the
// page can be seen: a hidden one would only be kept busy by them), and in the application
// writes the autosave when it is due.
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
  WDL_String path;
  switch (dialog)
  {
    case kPendingDialogOpenProject:
      if (OndavelMacBrowseFile(false, kFileKindProject, path))
        LoadProjectFromPath(path.Get());
      break;
    case kPendingDialogSaveProject:
      if (OndavelMacBrowseFile(true, kFileKindProject, path))
        SaveProjectToPath(path.Get());
      break;
    case kPendingDialogOpenSample:
      if (OndavelMacBrowseFile(false, kFileKindSample, path))
        LoadCh2SampleFromUTF8Path(path.Get());
      break;
    default: break;
  }
}

void Ondavel::SendSoundParamsToUI()
{
  for (int i = 0; i <= kLastSoundParam; ++i)
    SendParameterValueFromDelegate(i, GetParam(i)->GetNormalized(), true);
}

void Ondavel::PushRestoreToUI()
{
  SendSoundParamsToUI();

  WDL_String restoredUIState;
  WDL_String samplePath;
  uint64_t generation = 0;
  {
    const WDL_MutexLock lock = LockStateTexts();
    restoredUIState.Set(mRestoredUIStateText.Get());
    samplePath.Set(mSamplePath.Get());
    generation = mRestoreGeneration;
  }
  if (restoredUIState.GetLength() > 0)
    SendArbitraryMsgFromDelegate(kMsgTagRestoredUIState, restoredUIState.GetLength(), restoredUIState.Get());
  // A sample that cannot be read now stays named in the state: the next save keeps it.
  if (samplePath.GetLength() > 0)
    LoadSampleFromPath(samplePath.Get(), EFailedLoad::kKeepPath, generation);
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

#ifdef ONDAVEL_APP_BUILD
void Ondavel::PushCurrentStateToUI()
{
  SendSoundParamsToUI();
  // The page's own state as it last sent it; the sample that plays is named there too, so it
  // is not read again.
  if (mUIStateText.GetLength() > 0)
    SendArbitraryMsgFromDelegate(kMsgTagRestoredUIState, mUIStateText.GetLength(), mUIStateText.Get());
}
#endif
