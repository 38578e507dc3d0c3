#include "instrument/dsp/DspKernels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#if defined(__x86_64__)
extern const DspKernels kSse2DspKernels;
extern const DspKernels kAvx2DspKernels;
extern const DspKernels kAvx512DspKernels;
#endif

namespace
{
constexpr double kPi = std::numbers::pi;
constexpr double kGrainLevel = 0.5; // the envelope peaks at 2: a grain peaks at unity

GrainSums RenderGrainsReference(GrainLanes& lanes, const float* samples, int numFrames)
{
  GrainSums sums = {0.0, 0.0, 0};
  for (uint64_t pending = lanes.active; pending != 0; pending &= pending - 1)
  {
    const int i = std::countr_zero(pending);
    const double pos = lanes.pos[i];
    const double attack = lanes.attack[i];
    // Linear interpolation, clamped into the sample published now (it may be shorter than the
    // one the grain was cut from); the clamp also catches positions that are not numbers.
    double value = 0.0;
    if (numFrames >= 1 && lanes.span[i] > 0.0)
    {
      const double lastFrame = numFrames - 1;
      double p = lanes.start[i] + pos * lanes.span[i];
      if (!(p >= 0.0))
        p = 0.0;
      if (p > lastFrame)
        p = lastFrame;
      const int i0 = static_cast<int>(p);
      const int i1 = std::min(i0 + 1, numFrames - 1);
      const double f = p - i0;
      value = static_cast<double>(samples[i0]) * (1.0 - f) + static_cast<double>(samples[i1]) * f;
    }
    // Raised cosine from 0 up to 2 at the attack point and back to 0 at the grain's end.
    const double envelope =
      pos < attack ? 1.0 - std::cos(pos * kPi / attack) : 1.0 + std::cos((pos - attack) * kPi / (1.0 - attack));
    const double v = value * (kGrainLevel * envelope);
    sums.left += v * lanes.gainL[i];
    sums.right += v * lanes.gainR[i];
    lanes.pos[i] = pos + lanes.increment[i];
    if (lanes.pos[i] >= 1.0)
      sums.ended |= uint64_t{1} << i;
  }
  return sums;
}

template <int N, double (*F)(double)>
void Each(const double* in, double* out)
{
  for (int k = 0; k < N; ++k)
    out[k] = F(in[k]);
}

double Sin(double x) { return std::sin(x); }
double PowerOfTwo(double x) { return std::pow(2.0, x); }
double Tanh(double x) { return std::tanh(x); }

const DspKernels kReferenceKernels{RenderGrainsReference, Each<4, Sin>, Each<4, PowerOfTwo>, Each<2, Tanh>};
} // namespace

bool DspTargetRuns(DspTarget target) noexcept
{
  switch (target)
  {
    case DspTarget::kReference: return true;
#if defined(__x86_64__)
    case DspTarget::kSse2: return true;
    case DspTarget::kAvx2: return __builtin_cpu_supports("avx2");
    case DspTarget::kAvx512: return __builtin_cpu_supports("avx512f");
#endif
    default: return false;
  }
}

DspTarget BestDspTarget() noexcept
{
  static const DspTarget best = DspTargetRuns(DspTarget::kAvx512) ? DspTarget::kAvx512
                                : DspTargetRuns(DspTarget::kAvx2) ? DspTarget::kAvx2
                                : DspTargetRuns(DspTarget::kSse2) ? DspTarget::kSse2
                                                                  : DspTarget::kReference;
  return best;
}

const char* DspTargetName(DspTarget target) noexcept
{
  switch (target)
  {
    case DspTarget::kSse2: return "sse2";
    case DspTarget::kAvx2: return "avx2";
    case DspTarget::kAvx512: return "avx512";
    default: return "reference";
  }
}

const DspKernels& DspKernelsFor(DspTarget target) noexcept
{
#if defined(__x86_64__)
  if (target == DspTarget::kSse2)
    return kSse2DspKernels;
  if (target == DspTarget::kAvx2)
    return kAvx2DspKernels;
  if (target == DspTarget::kAvx512)
    return kAvx512DspKernels;
#endif
  (void)target;
  return kReferenceKernels;
}
