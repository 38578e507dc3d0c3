// The AVX-512 target: groups of eight lanes in one register and SLEEF's eight-lane functions
// without fused multiply-adds, so that this target rounds exactly as the SSE2 and AVX2 ones do.
// Built with -mavx512f; called only after the processor was seen to support it.
#include <immintrin.h>
#include <sleef.h>

#include "instrument/dsp/ChordVoiceKernels.h"
#include "instrument/dsp/DspKernels.h"
#include "instrument/dsp/SimdGrainKernels.h"

namespace
{
struct Mask
{
  __mmask8 bits;
  friend int MoveMask(Mask mask) { return mask.bits; }
};

struct V
{
  static constexpr int kLanes = 8;
  __m512d x;

  static V Broadcast(double value) { return {_mm512_set1_pd(value)}; }
  static V Load(const double* p) { return {_mm512_loadu_pd(p)}; }
  void Store(double* p) const { _mm512_storeu_pd(p, x); }
  static Mask LaneMask(unsigned bits) { return {static_cast<__mmask8>(bits)}; }
  // Linear interpolation at p, which lies in 0..lastIndex.
  static V ReadSamples(const float* samples, V p, int lastIndex)
  {
    const __m256i i0 = _mm512_cvttpd_epi32(p.x);
    int i[8];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(i), i0);
    __m128 a[8];
    __m128 b[8];
    for (int k = 0; k < 8; ++k)
    {
      a[k] = _mm_load_ss(samples + i[k]);
      b[k] = _mm_load_ss(samples + (i[k] + 1 < lastIndex ? i[k] + 1 : lastIndex));
    }
    const V va = {_mm512_cvtps_pd(Combine(a))};
    const V vb = {_mm512_cvtps_pd(Combine(b))};
    const V f = {_mm512_sub_pd(p.x, _mm512_cvtepi32_pd(i0))};
    return va * (Broadcast(1.0) - f) + vb * f;
  }
  static V Cos(V v) { return {Sleef_cosd8_u10avx512fnofma(v.x)}; }

  friend V operator+(V a, V b) { return {_mm512_add_pd(a.x, b.x)}; }
  friend V operator-(V a, V b) { return {_mm512_sub_pd(a.x, b.x)}; }
  friend V operator*(V a, V b) { return {_mm512_mul_pd(a.x, b.x)}; }
  friend V operator/(V a, V b) { return {_mm512_div_pd(a.x, b.x)}; }
  friend Mask operator<(V a, V b) { return {_mm512_cmp_pd_mask(a.x, b.x, _CMP_LT_OQ)}; }
  friend Mask operator>(V a, V b) { return {_mm512_cmp_pd_mask(a.x, b.x, _CMP_GT_OQ)}; }
  friend Mask operator>=(V a, V b) { return {_mm512_cmp_pd_mask(a.x, b.x, _CMP_GE_OQ)}; }
  friend V Select(Mask mask, V a, V b) { return {_mm512_mask_blend_pd(mask.bits, b.x, a.x)}; }

private:
  // Eight single floats (each in lane 0) as one register of eight.
  static __m256 Combine(const __m128* s)
  {
    const __m128 lo = _mm_movelh_ps(_mm_unpacklo_ps(s[0], s[1]), _mm_unpacklo_ps(s[2], s[3]));
    const __m128 hi = _mm_movelh_ps(_mm_unpacklo_ps(s[4], s[5]), _mm_unpacklo_ps(s[6], s[7]));
    return _mm256_insertf128_ps(_mm256_castps128_ps256(lo), hi, 1);
  }
};
} // namespace

extern const DspKernels kAvx512DspKernels{RenderGrainsSimd<V>, Sse2Sin4, Avx2Exp2x4, Sse2Tanh2};
