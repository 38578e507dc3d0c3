// The plug-in class's configuration, construction, teardown, OnReset, the factory the
// framework calls, OnParamChange, which copies the sound parameters into the voices, and the
// plug-in build's answers about the editor's size.
#include "instrument/Ondavel.h"
#include "instrument/OndavelVersion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "kit/wdl/mutex.h"

namespace
{
// Major in the upper 16 bits, minor in bits 8 to 15, patch in bits 0 to 7.
constexpr int kVersion = (kOndavelVersionMajor << 16) | (kOndavelVersionMinor << 8) | kOndavelVersionPatch;

#ifdef ONDAVEL_APP_BUILD
constexpr const char* kBundleID = "com.TARNWICK.app.Ondavel";
#else
constexpr const char* kBundleID = "com.TARNWICK.app.Ondavel.AUv3";
#endif

constexpr int kEditorWidth = 1328;
constexpr int kEditorHeight = 747;
constexpr int kEditorMinWidth = 442;
constexpr int kEditorMaxWidth = 3984;
constexpr int kEditorMinHeight = 249;
constexpr int kEditorMaxHeight = 2241;

#ifdef ONDAVEL_PLUGIN_BUILD
// The width range of the editor's size constraint; the height follows at 1328 : 747.
constexpr int kConstrainMinWidth = 960;
constexpr int kConstrainMaxWidth = 1920;
#endif

constexpr uint32_t kCh2Seed = 0x51EED3;
constexpr int kMaxJSStringLength = 0x40000;

constexpr int kSpectrumFFTSize = 1024;
constexpr int kSpectrumOverlap = 1;
constexpr double kSpectrumMinThresholdDb = -100.0; // no threshold: every packet is passed on

iplug::Config MakeConfig()
{
  iplug::Config config;
  config.nParams = kNumParams;
  config.nPresets = 1;
  config.channelIOStr = "0-2";
  config.pluginName = "Ondavel";
  config.productName = "Ondavel";
  config.mfrName = "TARNWICK";
  config.vendorVersion = kVersion;
  config.uniqueID = iplug::FourCharCode("Odvl");
  config.mfrID = iplug::FourCharCode("Trwk");
  config.latency = 0;
  config.plugDoesMidiIn = false;
  config.plugDoesMidiOut = false;
  config.plugDoesMPE = false;
  config.plugDoesChunks = true;
  config.plugType = iplug::kInstrument;
  config.plugHasUI = true;
  config.plugWidth = kEditorWidth;
  config.plugHeight = kEditorHeight;
  config.plugMinWidth = kEditorMinWidth;
  config.plugMaxWidth = kEditorMaxWidth;
  config.plugMinHeight = kEditorMinHeight;
  config.plugMaxHeight = kEditorMaxHeight;
  config.plugHostResize = true;
  config.bundleID = kBundleID;
  config.appGroupID = "group.com.TARNWICK.Ondavel";
  return config;
}

void DeclareParam(iplug::IParam& param, const OndavelParamSpec& row)
{
  switch (row.init)
  {
    case EParamInit::kDouble:
      param.InitDouble(row.name, row.defaultValue, row.minValue, row.maxValue, row.step, row.label,
                       iplug::IParam::kFlagsNone, "",
                       row.shape == EParamShape::kExp ? iplug::IParam::ShapeExp : iplug::IParam::ShapeLinear);
      break;
    case EParamInit::kFrequency:
      param.InitFrequency(row.name, row.defaultValue, row.minValue, row.maxValue, row.step);
      break;
    case EParamInit::kEnum:
      param.InitEnum(row.name, static_cast<int>(row.defaultValue),
                     std::span<const char* const>(row.texts.data(), row.nTexts));
      break;
    case EParamInit::kBool:
      param.InitBool(row.name, row.defaultValue != 0.0, row.label, iplug::IParam::kFlagsNone, "", row.texts[0],
                     row.texts[1]);
      break;
  }
}
} // namespace

Ondavel::Ondavel(const iplug::InstanceInfo& info)
  : OndavelBase(info, MakeConfig())
  , mSpectrumSender(kSpectrumFFTSize, kSpectrumOverlap, SpectrumSender::EWindowType::Hann,
                    SpectrumSender::EOutputType::MagPhase, kSpectrumMinThresholdDb)
{
  for (int i = 0; i < kNumParams; ++i)
    DeclareParam(*GetParam(i), kParamSpecs[i]);

  mCh2.mSource = &mSample;
  mCh2.mRngState = kCh2Seed;

  SetEnableDevTools(true);
  SetMaxJSStringLength(kMaxJSStringLength);
  mEditorInitFunc = [this]() {
    LoadFile("index.html", GetBundleID());
    EnableScroll(false);
  };
}

Ondavel::~Ondavel() = default;

void Ondavel::OnReset()
{
  const double rate = GetSampleRate();
  mCh1.SetSampleRate(rate);
  mCh2.mSampleRate = rate;
#ifdef ONDAVEL_PLUGIN_BUILD
  // A host that activates the plug-in again expects it to play as a new instance would, from the
  // same parameters and sample: the voices, their random sequence and the mute fade start again.
  // The application's voices run on across a restart of its audio stream.
  mCh1.Reset();
  mCh2.Reset();
  mCh2.mRngState = kCh2Seed;
  mFadeGain = 1.0; // unmuted, as built
#endif
}

void Ondavel::OnParamChange(int paramIdx)
{
#ifdef ONDAVEL_APP_BUILD
  if (mStateLoaded)
    mStateDirty = true;
#endif
  const iplug::IParam& param = *GetParam(paramIdx);
  const double value = param.Value();
  if (paramIdx > kLastSoundParam)
    return;
  const OndavelParamSpec& row = kParamSpecs[paramIdx];
  const double normalized = row.mapping.kind == EParamMapping::kEnumIndex ? param.GetNormalized() : 0.0;
  StoreVoiceField(row.mapping.field, MapParamValue(row, value, normalized));
}

void Ondavel::StoreVoiceField(EVoiceField field, double value)
{
  switch (field)
  {
    case EVoiceField::kNoField: break;
    case EVoiceField::kCh1Gain: mCh1.mGain = value; break;
    case EVoiceField::kCh1RootFreq: mCh1.mRootFreq = value; break;
    case EVoiceField::kCh1Chord: mCh1.mChord = static_cast<int>(value); break;
    case EVoiceField::kCh1Detune: mCh1.mDetune = value; break;
    case EVoiceField::kCh1LFORate: mCh1.mLFORate = value; break;
    case EVoiceField::kCh1Cutoff: mCh1.mCutoff = value; break;
    case EVoiceField::kCh1Resonance: mCh1.mResonance = value; break;
    case EVoiceField::kCh1Inversion: mCh1.mInversion = static_cast<int>(value); break;
    case EVoiceField::kCh2Volume: mCh2.mVolume = value; break;
    case EVoiceField::kCh2Density: mCh2.mDensity = value; break;
    case EVoiceField::kCh2DurationMs: mCh2.mDurationMs = value; break;
    case EVoiceField::kCh2PitchHz: mCh2.mPitchHz = value; break;
    case EVoiceField::kCh2EnvShape: mCh2.mEnvShape = value; break;
    case EVoiceField::kCh2DensitySpread: mCh2.mDensitySpread = value; break;
    case EVoiceField::kCh2DurationSpread: mCh2.mDurationSpread = value; break;
    case EVoiceField::kCh2StereoSpread: mCh2.mStereoSpread = value; break;
    case EVoiceField::kCh2Jitter: mCh2.mJitter = value; break;
    case EVoiceField::kCh2Doubling: mCh2.mDoubling = value; break;
    case EVoiceField::kCh2DoublerTimeMs: mCh2.mDoublerTimeMs = value; break;
    case EVoiceField::kCh2DoublerFeedback: mCh2.mDoublerFeedback = value; break;
    case EVoiceField::kMute: mMute = value != 0.0; break;
  }
}

#ifdef ONDAVEL_PLUGIN_BUILD
bool Ondavel::OnHostRequestingSupportedViewConfiguration(int width, int height)
{
  if (width >= 1 && height >= 1)
    return true;
  return width == 0 && height == 0;
}

void Ondavel::OnParentWindowResize(int width, int height)
{
  // The views first, so that the stored size is never ahead of what is shown.
  OndavelBase::OnParentWindowResize(width, height);
  SetEditorSize(width, height);
}

bool Ondavel::ConstrainEditorResize(int& width, int& height) const
{
  const int w0 = width;
  const int h0 = height;
  const int w = std::clamp(width, kConstrainMinWidth, kConstrainMaxWidth);
  // std::lround takes an exact half away from zero: 968 gives 544.5, then 545.
  const int h = static_cast<int>(std::lround(w * static_cast<double>(kEditorHeight) / kEditorWidth));
  width = w;
  height = h;
  return w == w0 && h == h0;
}
#endif

iplug::IPlugAPIBase* iplug::MakePlug(const iplug::InstanceInfo& info)
{
  static WDL_Mutex sConstructionMutex;
  WDL_MutexLock lock(&sConstructionMutex);
  return new Ondavel(info);
}
