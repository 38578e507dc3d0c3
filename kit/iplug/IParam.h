// IParam: one parameter of a plug-in: its range, step, shape between plain and normalised
// (0..1) values, texts, and its current value. The current value is a relaxed atomic, so the
// audio thread may read it while another thread sets it.
#pragma once

#include "kit/wdl/wdlstring.h"

#include <atomic>
#include <initializer_list>
#include <span>
#include <vector>

namespace iplug
{
class IParam
{
public:
  enum EParamType
  {
    kTypeNone,
    kTypeBool,
    kTypeInt,
    kTypeEnum,
    kTypeDouble
  };

  enum EParamUnit
  {
    kUnitCustom,
    kUnitFrequency
  };

  // How the page lays a parameter out: 0 linear, 1 exponential.
  enum EDisplayType
  {
    kDisplayLinear = 0,
    kDisplayExp = 1
  };

  enum EFlags
  {
    kFlagsNone = 0,
    kFlagStepped = 0x1
  };

  // The mapping between normalised values n (0..1) and plain values.
  enum Shape
  {
    ShapeLinear, // value = min + n * (max - min)
    ShapeExp     // value = min * (max / min)^n; min and max must be above 0.
  };

  IParam() = default;
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

  // The initialisers. Each sets the current value to the default.
  void InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                  const char* label = "", int flags = kFlagsNone, const char* group = "", Shape shape = ShapeLinear,
                  EParamUnit unit = kUnitCustom);
  // A floating-point parameter labelled "Hz" with the exponential shape.
  void InitFrequency(const char* name, double defaultVal = 1000., double minVal = 0.1, double maxVal = 10000.,
                     double step = 0.1, int flags = kFlagsNone, const char* group = "");
  // Range 0 .. texts - 1, step 1, linear, stepped; value k shows the k-th text.
  void InitEnum(const char* name, int defaultVal, std::span<const char* const> texts, int flags = kFlagsNone,
                const char* group = "");
  void InitEnum(const char* name, int defaultVal, std::initializer_list<const char*> texts, int flags = kFlagsNone,
                const char* group = "")
  {
    InitEnum(name, defaultVal, std::span<const char* const>(texts.begin(), texts.size()), flags, group);
  }
  // Range 0 .. 1, step 1, linear, stepped; 0 shows offText and 1 onText.
  void InitBool(const char* name, bool defaultVal, const char* label = "", int flags = kFlagsNone,
                const char* group = "", const char* offText = "off", const char* onText = "on");

  // The parameter's constraint: a stepped parameter goes to the nearest multiple of its step
  // (halves away from zero), then every value is clamped to min .. max. A NaN passes.
  double Constrain(double value) const;

  // Plain value -> normalised: Constrain, the shape's inverse, clamped to 0 .. 1.
  double ToNormalized(double value) const;
  // Normalised -> plain value: clamped to 0 .. 1, the shape, Constrain.
  double FromNormalized(double normalizedValue) const;

  // Stores Constrain(value); a NaN is stored as it is.
  void Set(double value) { mValue.store(Constrain(value), std::memory_order_relaxed); }
  // For values from outside (a state chunk, a host, the page): a value that is not a finite
  // number is replaced by the default, so that it can never reach the sound.
  void SetOrDefault(double value);
  // Sets from a normalised value, as the page and the host do; NaN gives the default.
  void SetNormalized(double normalizedValue) { SetOrDefault(FromNormalized(normalizedValue)); }
  void SetToDefault() { Set(mDefault); }

  double Value() const { return mValue.load(std::memory_order_relaxed); }
  bool Bool() const { return Value() >= 0.5; }
  int Int() const { return static_cast<int>(Value()); }
  double GetNormalized() const { return ToNormalized(Value()); }

  double GetDefault(bool normalized = false) const { return normalized ? ToNormalized(mDefault) : mDefault; }
  double GetMin() const { return mMin; }
  double GetMax() const { return mMax; }
  double GetRange() const { return mMax - mMin; }
  double GetStep() const { return mStep; }
  bool GetStepped() const { return (mFlags & kFlagStepped) != 0; }
  int GetFlags() const { return mFlags; }
  EParamType Type() const { return mType; }
  EParamUnit Unit() const { return mUnit; }
  Shape GetShape() const { return mShape; }
  EDisplayType GetDisplayType() const { return mShape == ShapeExp ? kDisplayExp : kDisplayLinear; }
  const char* GetName() const { return mName.Get(); }
  const char* GetLabel() const { return mLabel.Get(); }
  const char* GetGroup() const { return mGroup.Get(); }

  // The value texts of an enumeration or switch.
  int NDisplayTexts() const { return static_cast<int>(mDisplayTexts.size()); }
  // The text of the whole number nearest to value, or null when there is none.
  const char* GetDisplayText(double value) const;

private:
  void Init(EParamType type, const char* name, double defaultVal, double minVal, double maxVal, double step,
            const char* label, int flags, const char* group, Shape shape, EParamUnit unit);

  EParamType mType = kTypeNone;
  EParamUnit mUnit = kUnitCustom;
  Shape mShape = ShapeLinear;
  int mFlags = kFlagsNone;
  double mMin = 0.;
  double mMax = 1.;
  double mStep = 1.;
  double mDefault = 0.;
  std::atomic<double> mValue{0.};
  WDL_String mName;
  WDL_String mLabel;
  WDL_String mGroup;
  std::vector<WDL_String> mDisplayTexts;
};
} // namespace iplug
