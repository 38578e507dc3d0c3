// The AVX2 target: groups of four lanes in one register and SLEEF's four-lane AVX functions.
// Those are the ones without fused multiply-adds (not SLEEF's AVX2 set), so that this target
// rounds exactly as the SSE2 one does. Built with -mavx2; called only after the processor was
// seen to support it.
#include <immintrin.h>
#include <sleef.h>

#include "instrument/dsp/ChordVoiceKernels.h"
#include "instrument/dsp/DspKernels.h"
#include "instrument/dsp/SimdGrainKernels.h"

namespace
{
struct V
{
  static constexpr int kLanes = 4;
  __m256d x;

  static V Broadcast(double value) { return {_mm256_set1_pd(value)}; }
  static V Load(const double* p) { return {_mm256_loadu_pd(p)}; }
  void Store(double* p) const { _mm256_storeu_pd(p, x); }
  // Lane k set where bit k of `bits` is.
  static V LaneMask(unsigned bits)
  {
    const __m256i laneBits = _mm256_set_epi64x(8, 4, 2, 1);
    const __m256i set = _mm256_and_si256(_mm256_set1_epi64x(bits), laneBits);
    return {_mm256_castsi256_pd(_mm256_cmpeq_epi64(set, laneBits))};
  }
  // Linear interpolation at p, which lies in 0..lastIndex.
  static V ReadSamples(const float* samples, V p, int lastIndex)
  {
    const __m128i i0 = _mm256_cvttpd_epi32(p.x);
    int i[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(i), i0);
    // Plain loads, combined in registers: on some processors a gather of four costs more.
    __m128 a4[4];
    __m128 b4[4];
    for (int k = 0; k < 4; ++k)
    {
      a4[k] = _mm_load_ss(samples + i[k]);
      b4[k] = _mm_load_ss(samples + (i[k] + 1 < lastIndex ? i[k] + 1 : lastIndex));
    }
    const V a = {_mm256_cvtps_pd(_mm_movelh_ps(_mm_unpacklo_ps(a4[0], a4[1]), _mm_unpacklo_ps(a4[2], a4[3])))};
    const V b = {_mm256_cvtps_pd(_mm_movelh_ps(_mm_unpacklo_ps(b4[0], b4[1]), _mm_unpacklo_ps(b4[2], b4[3])))};
    const V f = {_mm256_sub_pd(p.x, _mm256_cvtepi32_pd(i0))};
    return a * (Broadcast(1.0) - f) + b * f;
  }
  static V Cos(V v) { return {Sleef_cosd4_u10avx(v.x)}; }

  friend V operator+(V a, V b) { return {_mm256_add_pd(a.x, b.x)}; }
  friend V operator-(V a, V b) { return {_mm256_sub_pd(a.x, b.x)}; }
  friend V operator*(V a, V b) { return {_mm256_mul_pd(a.x, b.x)}; }
  friend V operator/(V a, V b) { return {_mm256_div_pd(a.x, b.x)}; }
  friend V operator<(V a, V b) { return {_mm256_cmp_pd(a.x, b.x, _CMP_LT_OQ)}; }
  friend V operator>(V a, V b) { return {_mm256_cmp_pd(a.x, b.x, _CMP_GT_OQ)}; }
  friend V operator>=(V a, V b) { return {_mm256_cmp_pd(a.x, b.x, _CMP_GE_OQ)}; }
  friend int MoveMask(V mask) { return _mm256_movemask_pd(mask.x); }
  friend V Select(V mask, V a, V b) { return {_mm256_blendv_pd(b.x, a.x, mask.x)}; }
};
} // namespace

void Avx2Exp2x4(const double* in, double* out) { Exp2x4Simd<V>(in, out); }

extern const DspKernels kAvx2DspKernels{RenderGrainsSimd<V>, Sse2Sin4, Avx2Exp2x4, Sse2Tanh2};
