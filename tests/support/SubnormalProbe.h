// Whether the current floating-point mode flushes subnormal numbers: a result below the normal
// range and a subnormal input both read as zero. The operands are read through volatile so that
// the sums run at the time of the call, in that call's mode.
#pragma once

#include <cfloat>

namespace test_support
{
inline volatile double gSmallestNormal = DBL_MIN;
inline volatile double gSubnormal = DBL_MIN / 4.0;
inline volatile double gOne = 1.0;

inline double SubnormalResult() { return gSmallestNormal / 4.0; }
inline double SubnormalInput() { return gSubnormal * gOne; }
inline bool FlushesSubnormals() { return SubnormalResult() == 0.0 && SubnormalInput() == 0.0; }
inline bool KeepsSubnormals() { return SubnormalResult() != 0.0 && SubnormalInput() != 0.0; }
} // namespace test_support
