// The instrument's 55 parameters in one table: how each is declared (initialiser, default,
// range, step, label, shape, value texts), the group and unit hosts show it with and, for the 21
// sound parameters, which voice field it drives and how its value maps onto that field. The
// declarations, OnParamChange, the state chunk (parameters in index order), the description sent
// to the page and the plug-in's port descriptions all come from here.
#pragma once

#include <array>
#include <cstddef>
#include <limits>

enum EParams
{
  kVolume = 0,
  kRoot,
  kChord,
  kDetune,
  kMovement,
  kFilterCutoff,
  kFilterResonance,
  kInversion,
  kCh2Volume,
  kCh2Density,
  kCh2Duration,
  kCh2Pitch,
  kCh2EnvShape,
  kCh2DensitySpread,
  kCh2DurationSpread,
  kCh2StereoSpread,
  kCh2Jitter,
  kCh2Doubling,
  kCh2DblTime,
  kCh2DblFeedback,
  kMute,
  kSpectrumShow,
  kSpectrumBrightness,
  kSpectrumSize,
  kSpectrumInner,
  kSpectrumTurns,
  kSpectrumHue,
  kSpectrumHueRotate,
  kSpectrumHueSpeed,
  kSpectrumSpin,
  kSpectrumY,
  kSpectrumX,
  kCh1FlowShow,
  kCh1FlowSpeed,
  kCh1FlowAngle,
  kCh1FlowWidth,
  kCh1FlowStreak,
  kCh1FlowDensity,
  kCh1FlowBrightness,
  kCh1FlowHue,
  kCh1FlowUndulate,
  kCh1FlowTurbulence,
  kCh2Show,
  kCh2Brightness,
  kCh2Hue,
  kCh2Spread,
  kCh2Size,
  kCh2LineWidth,
  kCh2ScopeTrail,
  kCh2ScopePhase,
  kCh2Motion,
  kBackgroundLevel,
  kBackgroundFade,
  kBackgroundNebulaShow,
  kBackgroundNebulaBrightness,
  kNumParams
};

// Parameters above this index only style the page's visualisations; no sound depends on them.
constexpr int kLastSoundParam = kMute;

enum class EParamInit
{
  kDouble,
  kFrequency,
  kEnum,
  kBool
};
enum class EParamShape
{
  kLinear,
  kExp
};

// How a sound parameter's value v becomes its field's value.
enum class EParamMapping
{
  kNone,      // visual parameter: no field
  kCopy,      // v unchanged
  kFraction,  // clamp(v / 100, lo, hi)
  kClamp,     // clamp(v, lo, hi)
  kAtLeast,   // fmax(v, lo)
  kMovement,  // vibrato rate: 0.02 Hz at 0 %, 1 Hz at 100 %, exponential in between
  kPitch,     // 440 x playback factor, the factor being v / 100 + 1, at least 0.05, at most 4
  kEnumIndex, // row of an enumeration, from the framework's normalised value
  kSwitch,    // on when v >= 0.5
};

// The single whole value that each sound parameter writes.
enum class EVoiceField
{
  kNoField,
  kCh1Gain,
  kCh1RootFreq,
  kCh1Chord,
  kCh1Detune,
  kCh1LFORate,
  kCh1Cutoff,
  kCh1Resonance,
  kCh1Inversion,
  kCh2Volume,
  kCh2Density,
  kCh2DurationMs,
  kCh2PitchHz,
  kCh2EnvShape,
  kCh2DensitySpread,
  kCh2DurationSpread,
  kCh2StereoSpread,
  kCh2Jitter,
  kCh2Doubling,
  kCh2DoublerTimeMs,
  kCh2DoublerFeedback,
  kMute,
};

constexpr double kParamNaN = std::numeric_limits<double>::quiet_NaN();

struct OndavelParamMapping
{
  EParamMapping kind = EParamMapping::kNone;
  EVoiceField field = EVoiceField::kNoField;
  double lo = 0.0;
  double hi = 0.0;
  double nanValue = kParamNaN; // written instead when v is NaN
};

// Where hosts show a parameter: with the chord voice, the grain voice, the output, or among the
// page's visual settings.
enum class EParamGroup
{
  kChord,
  kGrain,
  kOutput,
  kVisuals,
  kNumGroups
};

struct OndavelParamGroupName
{
  const char* symbol; // a short name of letters, digits and "_", for hosts' descriptions
  const char* name;
};

inline constexpr std::array<OndavelParamGroupName, static_cast<std::size_t>(EParamGroup::kNumGroups)> kParamGroupNames =
  {{
    {"chord", "Chord voice"},
    {"grain", "Grain voice"},
    {"output", "Output"},
    {"visuals", "Visuals"},
  }};

constexpr int kMaxParamTexts = 5;

struct OndavelParamSpec
{
  const char* name;
  EParamInit init;
  double defaultValue;
  double minValue;
  double maxValue;
  double step;
  const char* label;
  EParamShape shape;
  std::array<const char*, kMaxParamTexts> texts;
  int nTexts;
  OndavelParamMapping mapping;
  EParamGroup group;
  // The unit of the value as hosts show it: the label, or for a visual setting, which has no
  // label, the unit of what it sets ("°" for hues and angles); "" for none.
  const char* unit;
};

namespace ondavel_params_detail
{
// Sound parameters name their group; the visual settings (no mapping) are in kVisuals.
constexpr OndavelParamSpec Percent(const char* name, double def, OndavelParamMapping mapping, EParamGroup group)
{
  return {name, EParamInit::kDouble, def, 0.0, 100.0, 0.01, "%", EParamShape::kLinear, {}, 0, mapping, group, "%"};
}
constexpr OndavelParamSpec Double(const char* name, double def, double min, double max, double step,
                                  const char* label = "", EParamShape shape = EParamShape::kLinear,
                                  OndavelParamMapping mapping = {}, EParamGroup group = EParamGroup::kVisuals)
{
  return {name, EParamInit::kDouble, def, min, max, step, label, shape, {}, 0, mapping, group, label};
}
// A visual setting in degrees, in whole steps.
constexpr OndavelParamSpec Degrees(const char* name, double def, double min, double max)
{
  OndavelParamSpec row = Double(name, def, min, max, 1.0);
  row.unit = "°";
  return row;
}
constexpr OndavelParamSpec Frequency(const char* name, double def, double min, double max, OndavelParamMapping mapping,
                                     EParamGroup group)
{
  return {name, EParamInit::kFrequency, def, min, max, 0.1, "Hz", EParamShape::kExp, {}, 0, mapping, group, "Hz"};
}
constexpr OndavelParamSpec Enum(const char* name, std::array<const char*, kMaxParamTexts> texts, int nTexts,
                                OndavelParamMapping mapping, EParamGroup group)
{
  const double max = nTexts - 1.0;
  return {name, EParamInit::kEnum, 0.0, 0.0, max, 1.0, "", EParamShape::kLinear, texts, nTexts, mapping, group, ""};
}
constexpr OndavelParamSpec Bool(const char* name, double def, OndavelParamMapping mapping = {},
                                EParamGroup group = EParamGroup::kVisuals)
{
  return {name, EParamInit::kBool, def, 0.0, 1.0, 1.0, "", EParamShape::kLinear, {"off", "on"}, 2, mapping, group, ""};
}

constexpr OndavelParamMapping Fraction(EVoiceField field, double nanValue, double hi = 1.0)
{
  return {EParamMapping::kFraction, field, 0.0, hi, nanValue};
}

using enum EParamMapping;
using enum EVoiceField;
using enum EParamShape;
using enum EParamGroup;

// Doubles nearest to the decimals that the mapping names.
constexpr double kHalf = 0.5;
constexpr double kDensityNaN = 60.1;
constexpr double kDblTimeNaN = 80.0;
constexpr double kDblFeedbackMax = 0.95;
constexpr double kDblFeedbackNaN = 0.475;

inline constexpr std::array<OndavelParamSpec, kNumParams> kTable = {{
  Percent("Volume", 0, Fraction(kCh1Gain, kParamNaN), kChord),
  Frequency("Root", 110, 20, 2000, {kCopy, kCh1RootFreq}, kChord),
  Enum("Chord", {"Major", "Major7", "Add9", "Add10", "Major7+9"}, 5, {kEnumIndex, kCh1Chord, 0, 0, 0}, kChord),
  Percent("Detune", 30, Fraction(kCh1Detune, kParamNaN), kChord),
  Percent("Movement", 30, {kMovement, kCh1LFORate}, kChord),
  Frequency("Filter Cutoff", 2000, 20, 20000, {kCopy, kCh1Cutoff}, kChord),
  Percent("Filter Resonance", 30, Fraction(kCh1Resonance, kParamNaN), kChord),
  Enum("Inversion", {"Root", "1st Inv", "2nd Inv", "3rd Inv"}, 4, {kEnumIndex, kCh1Inversion, 0, 0, 0}, kChord),
  Percent("Ch2 Volume", 0, Fraction(kCh2Volume, kHalf), kGrain),
  Frequency("Ch2 Density", 8, 0.2, 120, {kClamp, kCh2Density, 0.2, 120, kDensityNaN}, kGrain),
  Double("Ch2 Duration", 120, 5, 800, 0.1, "ms", kExp, {kAtLeast, kCh2DurationMs, 1, 0, 1}, kGrain),
  Double("Ch2 Pitch", 0, -100, 100, 0.01, "%", kLinear, {kPitch, kCh2PitchHz}, kGrain),
  Percent("Ch2 Env Shape", 50, Fraction(kCh2EnvShape, kHalf), kGrain),
  Percent("Ch2 Density Spread", 50, Fraction(kCh2DensitySpread, kHalf), kGrain),
  Percent("Ch2 Duration Spread", 33, Fraction(kCh2DurationSpread, kHalf), kGrain),
  Percent("Ch2 Stereo Spread", 60, Fraction(kCh2StereoSpread, kHalf), kGrain),
  Percent("Ch2 Jitter", 35, Fraction(kCh2Jitter, kHalf), kGrain),
  Percent("Ch2 Doubling", 0, Fraction(kCh2Doubling, kHalf), kGrain),
  Double("Ch2 Dbl Time", 20, 10, 150, 0.1, "ms", kExp, {kClamp, kCh2DoublerTimeMs, 10, 150, kDblTimeNaN}, kGrain),
  Double("Ch2 Dbl Feedback", 0, 0, 95, 0.01, "%", kLinear,
         Fraction(kCh2DoublerFeedback, kDblFeedbackNaN, kDblFeedbackMax), kGrain),
  Bool("Mute", 0, {kSwitch, EVoiceField::kMute, 0, 0, 0}, kOutput),
  Bool("Spectrum Show", 1),
  Double("Spectrum Brightness", 1, 0, 2.5, 0.01),
  Double("Spectrum Size", 1, 0, 2.5, 0.01),
  Double("Spectrum Inner", 1, 0, 4, 0.01),
  Double("Spectrum Turns", 1, 0.5, 12, 0.05),
  Degrees("Spectrum Hue", 194, 0, 360),
  Bool("Spectrum Hue Rotate", 0),
  Double("Spectrum Hue Speed", 0.3, 0, 8, 0.01),
  Double("Spectrum Spin", 1, -3, 3, 0.01),
  Double("Spectrum Y", 0, -1, 1, 0.01),
  Double("Spectrum X", 0, -1, 1, 0.01),
  Bool("CH1 Flow Show", 1),
  Double("CH1 Flow Speed", 1, 0, 4, 0.01),
  Degrees("CH1 Flow Angle", 20, -90, 90),
  Double("CH1 Flow Width", 1, 0.1, 2.5, 0.01),
  Double("CH1 Flow Streak", 1, 0.2, 5, 0.05),
  Double("CH1 Flow Density", 1, 0, 2, 0.01),
  Double("CH1 Flow Brightness", 1, 0, 2.5, 0.01),
  Degrees("CH1 Flow Hue", 210, 0, 360),
  Double("CH1 Flow Undulate", 0, 0, 0.7, 0.005),
  Double("CH1 Flow Turbulence", 0, 0, 0.3, 0.005),
  Bool("CH2 Show", 1),
  Double("CH2 Brightness", 1, 0, 2.5, 0.01),
  Degrees("CH2 Hue", 32, 0, 360),
  Double("CH2 Spread", 1, 0.2, 2.5, 0.01),
  Double("CH2 Size", 1, 0.2, 4, 0.01),
  Double("CH2 Line Width", 1, 0.2, 5, 0.05),
  Double("CH2 Scope Trail", 1, 0.2, 3, 0.01),
  Double("CH2 Scope Phase", 12, 0, 128, 1),
  Double("CH2 Motion", 1, 0, 3, 0.01),
  Double("Background Level", 1, 0, 1.6, 0.01),
  Double("Background Fade", 0.46, 0.02, 1, 0.01),
  Bool("Background Nebula Show", 1),
  Double("Background Nebula Brightness", 1, 0, 2, 0.01),
}};

// Every sound parameter is in a group of its own kind; every visual setting among the visuals.
constexpr bool GroupsFollowTheSound()
{
  for (const OndavelParamSpec& row : kTable)
    if ((row.mapping.kind == kNone) != (row.group == kVisuals))
      return false;
  return true;
}
static_assert(GroupsFollowTheSound());
} // namespace ondavel_params_detail

inline constexpr const std::array<OndavelParamSpec, kNumParams>& kParamSpecs = ondavel_params_detail::kTable;

// The value a sound parameter writes into its field, from the parameter's plain value v and the
// normalised value the framework computes for it (read by enumerations only).
double MapParamValue(const OndavelParamSpec& row, double v, double normalized);
