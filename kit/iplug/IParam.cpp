#include "kit/iplug/IParam.h"

#include <cmath>

namespace iplug
{
namespace
{
// hi when x > hi, else lo when x < lo, else x: a NaN x passes.
double Clamp(double x, double lo, double hi) { return x > hi ? hi : (x < lo ? lo : x); }

constexpr const char* kFrequencyLabel = "Hz";
} // namespace

void IParam::Init(EParamType type, const char* name, double defaultVal, double minVal, double maxVal, double step,
                  const char* label, int flags, const char* group, Shape shape, EParamUnit unit)
{
  mType = type;
  mDisplayTexts.clear();
  mName.Set(name);
  mLabel.Set(label);
  mGroup.Set(group);
  mFlags = flags;
  mShape = shape;
  mUnit = unit;
  mMin = minVal;
  mMax = maxVal;
  mStep = step;
  mDefault = defaultVal;
  SetToDefault();
}

void IParam::InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                        const char* label, int flags, const char* group, Shape shape, EParamUnit unit)
{
  Init(kTypeDouble, name, defaultVal, minVal, maxVal, step, label, flags, group, shape, unit);
}

void IParam::InitFrequency(const char* name, double defaultVal, double minVal, double maxVal, double step, int flags,
                           const char* group)
{
  Init(kTypeDouble, name, defaultVal, minVal, maxVal, step, kFrequencyLabel, flags, group, ShapeExp, kUnitFrequency);
}

void IParam::InitEnum(const char* name, int defaultVal, std::span<const char* const> texts, int flags,
                      const char* group)
{
  const double maxVal = texts.size() > 0 ? static_cast<double>(texts.size() - 1) : 0.;
  Init(kTypeEnum, name, defaultVal, 0., maxVal, 1., "", flags | kFlagStepped, group, ShapeLinear, kUnitCustom);
  for (const char* text : texts)
    mDisplayTexts.emplace_back(text);
}

void IParam::InitBool(const char* name, bool defaultVal, const char* label, int flags, const char* group,
                      const char* offText, const char* onText)
{
  Init(kTypeBool, name, defaultVal ? 1. : 0., 0., 1., 1., label, flags | kFlagStepped, group, ShapeLinear, kUnitCustom);
  mDisplayTexts.emplace_back(offText);
  mDisplayTexts.emplace_back(onText);
}

double IParam::Constrain(double value) const
{
  if (GetStepped() && mStep > 0.)
    value = std::round(value / mStep) * mStep;
  return Clamp(value, mMin, mMax);
}

double IParam::ToNormalized(double value) const
{
  const double plain = Constrain(value);
  const double n = mShape == ShapeExp ? std::log(plain / mMin) / std::log(mMax / mMin) : (plain - mMin) / (mMax - mMin);
  return Clamp(n, 0., 1.);
}

double IParam::FromNormalized(double normalizedValue) const
{
  const double n = Clamp(normalizedValue, 0., 1.);
  return Constrain(mShape == ShapeExp ? mMin * std::pow(mMax / mMin, n) : mMin + n * (mMax - mMin));
}

void IParam::SetOrDefault(double value) { Set(std::isfinite(value) ? value : mDefault); }

const char* IParam::GetDisplayText(double value) const
{
  if (!std::isfinite(value))
    return nullptr;
  const double index = std::round(value);
  if (index < 0. || index >= static_cast<double>(mDisplayTexts.size()))
    return nullptr;
  return mDisplayTexts[static_cast<size_t>(index)].Get();
}
} // namespace iplug
