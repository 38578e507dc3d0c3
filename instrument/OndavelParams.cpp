// Maps a sound parameter's value onto the value its voice field takes.
#include "instrument/OndavelParams.h"

#include <cmath>

namespace
{
constexpr double kPercent = 100.0;

constexpr double kMovementMinHz = 0.02;
constexpr double kMovementSpan = 50.0; // ratio of the fastest to the slowest vibrato rate

constexpr double kPitchUnityHz = 440.0;
constexpr double kPitchMinFactor = 0.05;
constexpr double kPitchFloorHz = 22.0; // kPitchUnityHz x kPitchMinFactor
constexpr double kPitchMaxFactor = 4.0;

constexpr double kSwitchThreshold = 0.5;
constexpr double kEnumRounding = 0.5;

// hi when x > hi, else lo when x < lo, else x: a NaN passes through.
double Clamp(double x, double lo, double hi)
{
  if (x > hi)
    return hi;
  if (x < lo)
    return lo;
  return x;
}
} // namespace

double MapParamValue(const OndavelParamSpec& row, double v, double normalized)
{
  const OndavelParamMapping& m = row.mapping;
  if (std::isnan(v))
    return m.nanValue;

  switch (m.kind)
  {
    case EParamMapping::kNone:
    case EParamMapping::kCopy: return v;
    case EParamMapping::kFraction: return Clamp(v / kPercent, m.lo, m.hi);
    case EParamMapping::kClamp: return Clamp(v, m.lo, m.hi);
    case EParamMapping::kAtLeast: return std::fmax(v, m.lo);
    case EParamMapping::kMovement:
    {
      const double x = v / kPercent;
      if (x < 0.0)
        return kMovementMinHz;
      return kMovementMinHz * std::pow(kMovementSpan, x <= 1.0 ? x : 1.0);
    }
    case EParamMapping::kPitch:
    {
      const double x = v / kPercent + 1.0;
      if (x < kPitchMinFactor)
        return kPitchFloorHz;
      return kPitchUnityHz * (x > kPitchMaxFactor ? kPitchMaxFactor : x);
    }
    case EParamMapping::kEnumIndex:
      return static_cast<double>(static_cast<int>(normalized * (row.nTexts - 1) + kEnumRounding));
    case EParamMapping::kSwitch: return v >= kSwitchThreshold ? 1.0 : 0.0;
  }
  return v;
}
