// The voices' per-frame maths that runs on vectors: the grains' envelopes, reads and pans, the
// vibrato's sines and powers of two, and the chord voice's filter tangents. Two kinds of call
// stay with the C library on every path: the doubler's two sines, which place a read point in
// a 65536-frame line where one ulp of a sine can move it by half an ulp of the position, and
// the granular voice's tangents, one per side, which a vector call would not serve faster.
// One table of kernels per target: the reference computes each value with the C library, one
// after the other, exactly as the voices always have; the vector targets use SLEEF's functions
// of at most 1 ulp error (3.5 ulp for the chord voice's sines and tangents, which return sooner;
// SLEEF's 1-ulp tangent costs more than the C library's) and a short series for the vibrato's
// powers of two, and give bit-identical results on every target (none of them fuses a multiply
// with an add), which differ from the reference by rounding only. The best target this
// processor runs is chosen once, at run time.
#pragma once

#include <cstdint>

#include "instrument/dsp/OndavelGrain.h"

enum class DspTarget
{
  kReference, // scalar C library calls, on any processor
  kSse2,      // x86-64 baseline: two doubles per register
  kAvx2,      // four doubles per register
  kAvx512,    // eight doubles per register (AVX-512F)
};

// What the sounding grains of one frame add up to. No member initialisers: a constructor would
// be an inline function the vector files compile for their instruction sets.
struct GrainSums
{
  double left;
  double right;
  uint64_t ended; // the slots whose grain ended (pos reached 1), one bit per slot
};

struct DspKernels
{
  // For the sounding grains (lanes.active): the interpolated read of `samples` (no sample when
  // numFrames < 1), the raised-cosine envelope and the pan gains. Sums the grains' left and
  // right contributions and advances their pos; a silent slot keeps its fields. The reference
  // sums in slot order; the vector targets keep eight running sums, one per slot number modulo
  // eight, and add those up in one fixed order, so all of them round alike.
  GrainSums (*renderGrains)(GrainLanes& lanes, const float* samples, int numFrames);
  void (*sin4)(const double* in, double* out);
  // 2^in; the reference takes pow(2, in), the vector targets serve only |in| <= 1/64.
  void (*exp2x4)(const double* in, double* out);
  void (*tanh2)(const double* in, double* out); // both sides' filter input, or output
};

bool DspTargetRuns(DspTarget target) noexcept;
DspTarget BestDspTarget() noexcept;
const char* DspTargetName(DspTarget target) noexcept;
// Only for a target that runs here.
const DspKernels& DspKernelsFor(DspTarget target) noexcept;
