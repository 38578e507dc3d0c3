// The x86-64 baseline target: groups of four lanes held in two SSE2 registers, SLEEF's SSE2
// functions.
#include <emmintrin.h>
#include <sleef.h>

#include "instrument/dsp/ChordVoiceKernels.h"
#include "instrument/dsp/DspKernels.h"
#include "instrument/dsp/SimdGrainKernels.h"

namespace
{
struct V
{
  static constexpr int kLanes = 4;
  __m128d lo;
  __m128d hi;

  static V Broadcast(double x) { return {_mm_set1_pd(x), _mm_set1_pd(x)}; }
  static V Load(const double* p) { return {_mm_loadu_pd(p), _mm_loadu_pd(p + 2)}; }
  void Store(double* p) const
  {
    _mm_storeu_pd(p, lo);
    _mm_storeu_pd(p + 2, hi);
  }
  // Lane k set where bit k of `bits` is. SSE2 compares 32-bit halves: each lane's two
  // halves test the same bit.
  static V LaneMask(unsigned bits)
  {
    const __m128i all = _mm_set1_epi32(static_cast<int>(bits));
    const __m128i loBits = _mm_set_epi32(2, 2, 1, 1);
    const __m128i hiBits = _mm_set_epi32(8, 8, 4, 4);
    return {_mm_castsi128_pd(_mm_cmpeq_epi32(_mm_and_si128(all, loBits), loBits)),
            _mm_castsi128_pd(_mm_cmpeq_epi32(_mm_and_si128(all, hiBits), hiBits))};
  }
  // Linear interpolation at p, which lies in 0..lastIndex.
  static V ReadSamples(const float* samples, V p, int lastIndex)
  {
    const __m128i i0lo = _mm_cvttpd_epi32(p.lo);
    const __m128i i0hi = _mm_cvttpd_epi32(p.hi);
    int i0[4];
    _mm_storel_epi64(reinterpret_cast<__m128i*>(i0), i0lo);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(i0 + 2), i0hi);
    double a[4];
    double b[4];
    for (int k = 0; k < 4; ++k)
    {
      const int i1 = i0[k] + 1 < lastIndex ? i0[k] + 1 : lastIndex;
      a[k] = samples[i0[k]];
      b[k] = samples[i1];
    }
    // Pairs built in registers: a vector load of values just stored one by one would wait.
    const V va = {_mm_set_pd(a[1], a[0]), _mm_set_pd(a[3], a[2])};
    const V vb = {_mm_set_pd(b[1], b[0]), _mm_set_pd(b[3], b[2])};
    const V one = Broadcast(1.0);
    const V f = {_mm_sub_pd(p.lo, _mm_cvtepi32_pd(i0lo)), _mm_sub_pd(p.hi, _mm_cvtepi32_pd(i0hi))};
    return va * (one - f) + vb * f;
  }
  static V Cos(V x) { return {Sleef_cosd2_u10sse2(x.lo), Sleef_cosd2_u10sse2(x.hi)}; }

  friend V operator+(V a, V b) { return {_mm_add_pd(a.lo, b.lo), _mm_add_pd(a.hi, b.hi)}; }
  friend V operator-(V a, V b) { return {_mm_sub_pd(a.lo, b.lo), _mm_sub_pd(a.hi, b.hi)}; }
  friend V operator*(V a, V b) { return {_mm_mul_pd(a.lo, b.lo), _mm_mul_pd(a.hi, b.hi)}; }
  friend V operator/(V a, V b) { return {_mm_div_pd(a.lo, b.lo), _mm_div_pd(a.hi, b.hi)}; }
  friend V operator<(V a, V b) { return {_mm_cmplt_pd(a.lo, b.lo), _mm_cmplt_pd(a.hi, b.hi)}; }
  friend V operator>(V a, V b) { return {_mm_cmpgt_pd(a.lo, b.lo), _mm_cmpgt_pd(a.hi, b.hi)}; }
  friend V operator>=(V a, V b) { return {_mm_cmpge_pd(a.lo, b.lo), _mm_cmpge_pd(a.hi, b.hi)}; }
  friend int MoveMask(V mask) { return _mm_movemask_pd(mask.lo) | _mm_movemask_pd(mask.hi) << 2; }
  friend V Select(V mask, V a, V b)
  {
    return {_mm_or_pd(_mm_and_pd(mask.lo, a.lo), _mm_andnot_pd(mask.lo, b.lo)),
            _mm_or_pd(_mm_and_pd(mask.hi, a.hi), _mm_andnot_pd(mask.hi, b.hi))};
  }
};
} // namespace

// The 3.5-ulp tangent: SLEEF's 1-ulp one costs more than two calls to the C library.
void Sse2Tanh2(const double* in, double* out) { _mm_storeu_pd(out, Sleef_tanhd2_u35sse2(_mm_loadu_pd(in))); }

// Two SSE2 pairs: the four-lane AVX call takes longer to return. SLEEF's 3.5-ulp sines return
// sooner than the 1-ulp ones; the vibrato scales them to 1/80 of an octave, where a few ulp of
// the sine move the frequency by less than one ulp.
void Sse2Sin4(const double* in, double* out)
{
  _mm_storeu_pd(out, Sleef_sind2_u35sse2(_mm_loadu_pd(in)));
  _mm_storeu_pd(out + 2, Sleef_sind2_u35sse2(_mm_loadu_pd(in + 2)));
}

extern const DspKernels kSse2DspKernels{RenderGrainsSimd<V>, Sse2Sin4, Exp2x4Simd<V>, Sse2Tanh2};
