// The AVX2 target: groups of four lanes in one register, grain fields and samples fetched with
// gathers, and SLEEF's four-lane AVX functions. Those are the ones without fused multiply-adds
// (not SLEEF's AVX2 set), so that this target rounds exactly as the SSE2 one does.
// Built with -mavx2; called only after the processor was seen to support it.
#include <immintrin.h>
#include <sleef.h>

#include "instrument/dsp/DspKernels.h"
#include "instrument/dsp/SimdGrainKernels.h"

// Built for the baseline, in the SSE2 target's file.
void SleefTanh2(const double* in, double* out);

namespace
{
static_assert(sizeof(OndavelGrain) % sizeof(double) == 0, "grain slots are gathered in steps of one double");
constexpr int kGrainStride = sizeof(OndavelGrain) / sizeof(double);

struct V
{
  static constexpr int kLanes = 4;
  __m256d x;

  static V Broadcast(double value) { return {_mm256_set1_pd(value)}; }
  static V Load(const double* p) { return {_mm256_loadu_pd(p)}; }
  void Store(double* p) const { _mm256_storeu_pd(p, x); }
  static V GatherField(const OndavelGrain* grains, const int* lanes, double OndavelGrain::*field)
  {
    const __m128i index = _mm_mullo_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes)), _mm_set1_epi32(kGrainStride));
    // The masked form with a zero source: the plain one leaves GCC seeing an undefined register.
    const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    return {_mm256_mask_i32gather_pd(_mm256_setzero_pd(), &(grains->*field), index, all, sizeof(double))};
  }
  // Linear interpolation at p, which lies in 0..lastIndex.
  static V ReadSamples(const float* samples, V p, int lastIndex)
  {
    const __m128i i0 = _mm256_cvttpd_epi32(p.x);
    const __m128i i1 = _mm_min_epi32(_mm_add_epi32(i0, _mm_set1_epi32(1)), _mm_set1_epi32(lastIndex));
    const V a = {_mm256_cvtps_pd(_mm_i32gather_ps(samples, i0, sizeof(float)))};
    const V b = {_mm256_cvtps_pd(_mm_i32gather_ps(samples, i1, sizeof(float)))};
    const V f = {_mm256_sub_pd(p.x, _mm256_cvtepi32_pd(i0))};
    return a * (Broadcast(1.0) - f) + b * f;
  }
  static V Cos(V v) { return {Sleef_cosd4_u10avx(v.x)}; }
  static V Sin(V v) { return {Sleef_sind4_u10avx(v.x)}; }
  static V Exp2(V v) { return {Sleef_exp2d4_u10avx(v.x)}; }

  friend V operator+(V a, V b) { return {_mm256_add_pd(a.x, b.x)}; }
  friend V operator-(V a, V b) { return {_mm256_sub_pd(a.x, b.x)}; }
  friend V operator*(V a, V b) { return {_mm256_mul_pd(a.x, b.x)}; }
  friend V operator/(V a, V b) { return {_mm256_div_pd(a.x, b.x)}; }
  friend V operator<(V a, V b) { return {_mm256_cmp_pd(a.x, b.x, _CMP_LT_OQ)}; }
  friend V operator>(V a, V b) { return {_mm256_cmp_pd(a.x, b.x, _CMP_GT_OQ)}; }
  friend V operator>=(V a, V b) { return {_mm256_cmp_pd(a.x, b.x, _CMP_GE_OQ)}; }
  friend V Select(V mask, V a, V b) { return {_mm256_blendv_pd(b.x, a.x, mask.x)}; }
};
} // namespace

extern const DspKernels kAvx2DspKernels {RenderGrainsSimd<V>, SleefTanh2, Sin4Simd<V>, Exp2x4Simd<V>};
