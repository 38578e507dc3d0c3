// The vector kernels, written once over a lane type V that each target's source file defines
// (inside its own anonymous namespace, so nothing compiled for a wider instruction set can leak
// into code the baseline runs). V offers Broadcast, Load, Store, + - * /, the ordered compares
// <, >, >= as lane masks, Select(mask, a, b), MoveMask (one bit per lane), Cos, Sin, Exp2,
// LoadGrains and ReadSamples. A mask may be a V or a type of its own. LoadGrains returns the
// eight doubles of kLanes neighbouring grains, pos to span, as OndavelGrain declares them
// (field[kPos] = the lanes' pos, ...). Every operation is the same IEEE operation, in the same
// order, as the reference's scalar code; only the SLEEF functions round differently from the C
// library. This header takes only types and macros from the standard library, on purpose: an
// inline function of it instantiated here would be compiled for this file's instruction set,
// and the linker could hand that copy to the rest of the program.
#pragma once

#include <cstddef>
#include <cstdint>

#include "instrument/dsp/DspKernels.h"
#include "instrument/dsp/OndavelGrain.h"

// The order LoadGrains relies on: eight doubles in a row from pos.
static_assert(offsetof(OndavelGrain, increment) == offsetof(OndavelGrain, pos) + 1 * sizeof(double));
static_assert(offsetof(OndavelGrain, gainL) == offsetof(OndavelGrain, pos) + 3 * sizeof(double));
static_assert(offsetof(OndavelGrain, gainR) == offsetof(OndavelGrain, pos) + 4 * sizeof(double));
static_assert(offsetof(OndavelGrain, attack) == offsetof(OndavelGrain, pos) + 5 * sizeof(double));
static_assert(offsetof(OndavelGrain, start) == offsetof(OndavelGrain, pos) + 6 * sizeof(double));
static_assert(offsetof(OndavelGrain, span) == offsetof(OndavelGrain, pos) + 7 * sizeof(double));

constexpr int kGrainSlots = 64;  // one bit of the sounding mask per slot

enum GrainField
{
  kPos,
  kIncrement,
  kPitchHz,
  kGainL,
  kGainR,
  kAttack,
  kStart,
  kSpan,
  kNumGrainFields
};

template <class V>
GrainSums RenderGrainsSimd(OndavelGrain* grains, uint64_t sounding, const float* samples, int numFrames)
{
  constexpr int kLanes = V::kLanes;
  const V zero = V::Broadcast(0.0);
  const V one = V::Broadcast(1.0);
  const V pi = V::Broadcast(3.141592653589793);
  const V grainLevel = V::Broadcast(0.5);
  const V lastFrame = V::Broadcast(static_cast<double>(numFrames - 1));
  const bool hasSample = numFrames >= 1;
  GrainSums sums = {0.0, 0.0, 0};

  // Groups of kLanes neighbouring slots; a silent slot's lane is computed from what the slot
  // last held (its reads clamp like any other) and then left out.
  constexpr unsigned kGroupMask = (1u << kLanes) - 1;
  for (int first = 0; first < kGrainSlots; first += kLanes)
  {
    const unsigned group = static_cast<unsigned>(sounding >> first) & kGroupMask;
    if (group == 0)
      continue;
    OndavelGrain* lane = grains + first;

    V field[kNumGrainFields];
    V::LoadGrains(lane, field);
    const V pos = field[kPos];
    const V attack = field[kAttack];

    V value = zero;
    if (hasSample)
    {
      const V span = field[kSpan];
      V p = field[kStart] + pos * span;
      p = Select(p >= zero, p, zero);  // also a position that is not a number
      p = Select(p > lastFrame, lastFrame, p);
      value = Select(span > zero, V::ReadSamples(samples, p, numFrames - 1), zero);
    }

    // Each lane takes its side of the envelope before the one division.
    const auto rising = pos < attack;
    const V phase = Select(rising, pos, pos - attack) * pi / Select(rising, attack, one - attack);
    const V c = V::Cos(phase);
    const V envelope = Select(rising, one - c, one + c);
    const V v = value * (grainLevel * envelope);
    double laneL[kLanes];
    double laneR[kLanes];
    (v * field[kGainL]).Store(laneL);
    (v * field[kGainR]).Store(laneR);
    const V next = pos + field[kIncrement];
    double nextPos[kLanes];
    next.Store(nextPos);
    for (int k = 0; k < kLanes; ++k)
      if (group >> k & 1)
      {
        sums.left += laneL[k];
        sums.right += laneR[k];
        lane[k].pos = nextPos[k];
      }
    sums.ended |= static_cast<uint64_t>(MoveMask(next >= one) & group) << first;
  }
  return sums;
}

template <class V>
void Sin4Simd(const double* in, double* out)
{
  for (int k = 0; k < 4; k += V::kLanes)
    V::Sin(V::Load(in + k)).Store(out + k);
}

template <class V>
void Exp2x4Simd(const double* in, double* out)
{
  for (int k = 0; k < 4; k += V::kLanes)
    V::Exp2(V::Load(in + k)).Store(out + k);
}
