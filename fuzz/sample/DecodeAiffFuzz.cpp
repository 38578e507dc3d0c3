// Any bytes through the AIFF and AIFF-C reader alone. Beyond the sanitizers' checks, the
// decoder contract must hold: a failure leaves the outputs alone, a success gives at least one
// frame and a finite rate above zero.
#include "instrument/sample/OndavelSample.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  constexpr float kUntouchedSample = 9.0f;
  constexpr double kUntouchedRate = -1.0;
  std::vector<float> out{kUntouchedSample};
  double rate = kUntouchedRate;
  if (OndavelSample::DecodeAiff(data, size, out, rate))
  {
    if (out.empty() || !(rate > 0.0) || !std::isfinite(rate))
      __builtin_trap();
  }
  else if (out.size() != 1 || out[0] != kUntouchedSample || rate != kUntouchedRate)
  {
    __builtin_trap();
  }
  return 0;
}
