// Ondavel: the instrument's plug-in class. One object per instance; it configures the
// framework, declares the 55 parameters, owns the two voices, the sample double buffer and the
// loader that fills it off the UI thread, the display feeds for the page (spectrum sender,
// scope rings) and the texts and flags that the page protocol, the idle pump and the state
// share, and overrides the framework's callbacks.
//
// Built twice from one source: with ONDAVEL_APP_BUILD on iplug::IPlugAPP (the standalone
// application, which keeps an autosave) and with ONDAVEL_PLUGIN_BUILD on iplug::IPlugAUv3.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>

#include "instrument/OndavelParams.h"
#include "instrument/OndavelSampleLoader.h"
#include "instrument/dsp/OndavelCh1Engine.h"
#include "instrument/dsp/OndavelCh2Engine.h"
#include "instrument/dsp/RelaxedValue.h"
#include "instrument/sample/OndavelSample.h"
#include "kit/iplug/ISender.h"
#include "kit/wdl/mutex.h"
#include "kit/wdl/wdlstring.h"

#if defined(ONDAVEL_APP_BUILD) == defined(ONDAVEL_PLUGIN_BUILD)
#error "Build the instrument with exactly one of ONDAVEL_APP_BUILD and ONDAVEL_PLUGIN_BUILD"
#endif

#ifdef ONDAVEL_APP_BUILD
#include "kit/iplug/IPlugAPP.h"
using OndavelBase = iplug::IPlugAPP;
#else
#include "kit/iplug/IPlugAUv3.h"
using OndavelBase = iplug::IPlugAUv3;
#endif

enum EPendingDialog
{
  kPendingDialogNone = 0,
  kPendingDialogOpenSample = 1,
  kPendingDialogSaveProject = 2,
  kPendingDialogOpenProject = 3,
};

// Tags of the state chunk: "vdO1", "vdO2", "vdO3" read as little-endian int32.
constexpr int kStateMagicV1 = 0x314F6476;
constexpr int kStateMagicV2 = 0x324F6476;
constexpr int kStateMagicV3 = 0x334F6476;

#ifdef ONDAVEL_APP_BUILD
// The processor time the whole process has used, in milliseconds (clock()).
double OndavelProcessorTimeMs();
#endif

constexpr int kMonoBufferSize = 8192;
constexpr int kScopeRingSize = 16384;
constexpr int kScopeRingMask = kScopeRingSize - 1;

class Ondavel final : public OndavelBase
{
public:
  using SpectrumSender = iplug::ISpectrumSender<1, 4, 1024>;

  explicit Ondavel(const iplug::InstanceInfo& info);
  ~Ondavel() override;

  Ondavel(const Ondavel&) = delete;
  Ondavel& operator=(const Ondavel&) = delete;

  using OndavelBase::OnParamChange;
  void OnParamChange(int paramIdx) override;
  bool SerializeState(iplug::IByteChunk& chunk) const override;
  int UnserializeState(const iplug::IByteChunk& chunk, int startPos) override;
  void ProcessBlock(double** inputs, double** outputs, int nFrames) override;
  void OnReset() override;

  void SaveProjectToPath(const char* path);
  void LoadProjectFromPath(const char* path);

  // The page protocol and the web view's hooks (OndavelPage.cpp).
  bool OnMessage(int msgTag, int ctrlTag, int dataSize, const void* pData) override;
  void OnUndecodableMsgFromUI(int msgTag, int ctrlTag) override;
  // Hands the file to the sample loader and returns; the page hears from the idle pump.
  void LoadCh2SampleFromUTF8Path(const char* path);
  void OnWebContentLoaded() override;
  bool OnCanDownloadMIMEType(const char* mimeType) override;
  void OnGetLocalDownloadPathForFile(const char* fileName, WDL_String& localPath) override;
  void OnDownloadedFile(const char* path) override;
  void OnFailedToDownloadFile(const char* path) override;

  // The idle pump (OndavelIdle.cpp).
  void OnIdle() override;
  void RunPendingDialog();
  void PushRestoreToUI();

#ifdef ONDAVEL_PLUGIN_BUILD
  // The host's view sizes. A size is supported when both sides are at least
  // 1, or both are 0.
  bool OnHostRequestingSupportedViewConfiguration(int width, int height) override;
  // Fits the editor view and the web view to the host's view, then keeps the size as the
  // editor size.
  void OnParentWindowResize(int width, int height) override;
  // Moves the size onto the editor's 1328 : 747 line with a width of 960 to 1920; true when
  // it lay there already.
  bool ConstrainEditorResize(int& width, int& height) const override;
#endif

#ifdef ONDAVEL_APP_BUILD
  // The autosave (OndavelAutosave.cpp).
  void GetAutoStatePath(WDL_String& path) const;
  // True when the file now holds the current state.
  bool SaveAutoState();
  void LoadAutoState();
  // A dirty state is written before the editor goes, which in the application is at quit.
  void CloseWindow() override;
#endif

  // Hold while reading or writing the three texts, the restore flag or the restore generation.
  // The sample loader's thread records a loaded sample's path, and in the plug-in build the host
  // reads and restores the state on a thread of its own, while the main thread may change the
  // texts and test the flag. The audio thread never takes it.
  [[nodiscard]] WDL_MutexLock LockStateTexts() const;

  OndavelCh1Engine mCh1;
  OndavelSample mSample;
  OndavelCh2Engine mCh2;
  RelaxedValue<bool> mMute{false};
  double mFadeGain = 1.0;
  std::array<double, kMonoBufferSize> mMonoBuffer{};
  SpectrumSender mSpectrumSender;
  bool mWebContentLoaded = false;
  // Written by the audio thread and read by the idle loop: whole values, no lock.
  std::array<std::atomic<float>, kScopeRingSize> mScopeBufferL{};
  std::array<std::atomic<float>, kScopeRingSize> mScopeBufferR{};
  std::atomic<int> mScopeWritePos{0};
  WDL_String mUIStateText;
  WDL_String mRestoredUIStateText;
  WDL_String mSamplePath;
  bool mRestorePending = false;
  // Counts the restores, under the state lock: a sample load that a restore overtook leaves the
  // restored path in place.
  uint64_t mRestoreGeneration = 0;
  int mPendingDialog = kPendingDialogNone;
  mutable WDL_Mutex mStateMutex; // see LockStateTexts
#ifdef ONDAVEL_APP_BUILD
  bool mStateLoaded = false;
  bool mStateDirty = false;
  double mLastAutoSaveMs = 0.0;
  // The processor time the autosave throttle reads; tests put their own clock here.
  double (*mProcessorTimeMs)() = &OndavelProcessorTimeMs;
#else
  // Moments at which a host thread may call in while the main thread or another host call is
  // half-way; tests place a host call here to land it at that moment.
  enum class EHostCallPoint
  {
    kStateTextsRead, // a restore has read the texts of its chunk, not yet its values
  };
  std::function<void(EHostCallPoint)> mHostCallPointForTests;
#endif
  // After everything its thread touches: the thread stops before any of it goes.
  OndavelSampleLoader mSampleLoader{mSample, [this](const OndavelSampleLoader::Request& request, bool loaded) {
                                      OnSampleLoadFinished(request, loaded);
                                    }};

private:
  void StoreVoiceField(EVoiceField field, double value);

  // Page protocol and idle pump helpers.
  uint64_t RestoreGeneration() const;
  // The loader's thread: records the path of a loaded file, unless a restore came after the
  // load was asked for.
  void OnSampleLoadFinished(const OndavelSampleLoader::Request& request, bool loaded);
  // A kMsgTagSampleLoaded answer, followed by kMsgTagSampleName when there is a name.
  void SendSampleAnswer(unsigned char answer, std::string_view name);
  // What became of the sample since the page last heard: a failed load, then its state.
  void SendSampleStateToUI();
  bool TakeRestorePending();
  void SendGrainReport();
  void SendScopeSnapshot();
  // What a later page load gets in place of a restore: the state as it stands.
  void PushCurrentStateToUI();
  // The sound parameters' values and the page state text (one of the two texts above).
  void PushStateToUI(const WDL_String& pageState);

  // What the page has been told of the sample (main thread): the loader's counts of changes and
  // failures at that time.
  static constexpr uint64_t kSampleStateNotShown = UINT64_MAX;
  uint64_t mSampleChangesShown = kSampleStateNotShown;
  uint64_t mSampleFailuresShown = 0;
#ifdef ONDAVEL_APP_BUILD
  void AutoSaveIfDue();
#endif
};
