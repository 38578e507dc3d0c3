// The voices' per-frame maths that runs on vectors: the grains' envelopes, reads and pans, the
// vibrato's sines and powers of two, and the hyperbolic tangents of the doubler and the filters.
// (The doubler's two sines stay with the C library everywhere: they place a read point in a
// 65536-frame line, where one ulp of a sine can move it by half an ulp of the position.)
// One table of kernels per target: the reference computes each value with the C library, one
// after the other, exactly as the voices always have; the vector targets use SLEEF's functions
// of at most 1 ulp error and give bit-identical results on every target (none of them fuses a
// multiply with an add), which differ from the reference by rounding only. The best target
// this processor runs is chosen once, at run time.
#pragma once

#include "instrument/dsp/OndavelGrain.h"

enum class DspTarget
{
  kReference,  // scalar C library calls, on any processor
  kSse2,       // x86-64 baseline: two doubles per register
  kAvx2,       // four doubles per register, gathers
};

struct DspKernels
{
  // For the sounding grains in `slots` (count of them, in slot order): the interpolated read of
  // `samples` (no sample when numFrames < 1), the raised-cosine envelope and the pan gains. Writes
  // each grain's left and right contribution (contribL/R hold 64 entries) and advances its pos.
  void (*renderGrains)(OndavelGrain* grains, const int* slots, int count, const float* samples, int numFrames, double* contribL,
                       double* contribR);
  void (*tanh2)(const double* in, double* out);
  void (*sin4)(const double* in, double* out);
  void (*exp2x4)(const double* in, double* out);  // 2^in; the reference takes pow(2, in)
};

bool DspTargetRuns(DspTarget target) noexcept;
DspTarget BestDspTarget() noexcept;
const char* DspTargetName(DspTarget target) noexcept;
// Only for a target that runs here.
const DspKernels& DspKernelsFor(DspTarget target) noexcept;
