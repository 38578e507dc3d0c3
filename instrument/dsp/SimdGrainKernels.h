// The vector kernels, written once over a lane type V that each target's source file defines
// (inside its own anonymous namespace, so nothing compiled for a wider instruction set can leak
// into code the baseline runs). V offers Broadcast, Load, Store, + - * /, the ordered compares
// <, >, >= as lane masks, LaneMask (a mask from one bit per lane), Select(mask, a, b), MoveMask
// (one bit per lane), Cos and ReadSamples. A mask may be a V or a type of its own.
// Every operation is the same IEEE operation, in the same order, as the reference's scalar
// code, with two exceptions that only round differently: the sums (see DspKernels.h) and the
// envelope's phase, a multiply by a scale kept per slot where the reference divides; and the
// SLEEF functions round differently from the C library. This header takes only types and
// macros from the standard library, on purpose: an inline function of it instantiated here
// would be compiled for this file's instruction set, and the linker could hand that copy to the
// rest of the program.
#pragma once

#include <cstdint>

#include "instrument/dsp/DspKernels.h"
#include "instrument/dsp/OndavelGrain.h"

constexpr int kGrainRunningSums = 8; // one per slot number modulo eight, on every target

template <class V>
GrainSums RenderGrainsSimd(GrainLanes& lanes, const float* samples, int numFrames)
{
  constexpr int kLanes = V::kLanes;
  static_assert(kGrainRunningSums % kLanes == 0 && kGrainSlots % kGrainRunningSums == 0);
  constexpr int kSumVectors = kGrainRunningSums / kLanes;
  const V zero = V::Broadcast(0.0);
  const V one = V::Broadcast(1.0);
  const V grainLevel = V::Broadcast(0.5);
  const V lastFrame = V::Broadcast(static_cast<double>(numFrames - 1));
  const bool hasSample = numFrames >= 1;
  const uint64_t sounding = lanes.active;
  V sumL[kSumVectors];
  V sumR[kSumVectors];
  for (int k = 0; k < kSumVectors; ++k)
    sumL[k] = sumR[k] = zero;
  uint64_t ended = 0;

  // Groups of kLanes neighbouring slots; a silent slot's lane is computed from what the slot
  // last held (its reads clamp like any other) and then left out. A run of eight slots holds
  // kSumVectors groups; group k of each run adds to running sums k.
  constexpr unsigned kGroupMask = (1u << kLanes) - 1;
  for (int run = 0; run < kGrainSlots; run += kGrainRunningSums)
    for (int k = 0; k < kSumVectors; ++k)
    {
      const int first = run + k * kLanes;
      const unsigned group = static_cast<unsigned>(sounding >> first) & kGroupMask;
      if (group == 0)
        continue;
      const auto sounds = V::LaneMask(group);
      const V pos = V::Load(lanes.pos + first);
      const V attack = V::Load(lanes.attack + first);

      V value = zero;
      if (hasSample)
      {
        const V span = V::Load(lanes.span + first);
        V p = V::Load(lanes.start + first) + pos * span;
        p = Select(p >= zero, p, zero); // also a position that is not a number
        p = Select(p > lastFrame, lastFrame, p);
        value = Select(span > zero, V::ReadSamples(samples, p, numFrames - 1), zero);
      }

      // Each lane takes its side of the envelope before the one multiply.
      const auto rising = pos < attack;
      const V phase = Select(rising, pos, pos - attack) *
                      Select(rising, V::Load(lanes.risingPhaseScale + first), V::Load(lanes.fallingPhaseScale + first));
      const V c = V::Cos(phase);
      const V envelope = Select(rising, one - c, one + c);
      const V v = value * (grainLevel * envelope);
      sumL[k] = sumL[k] + Select(sounds, v * V::Load(lanes.gainL + first), zero);
      sumR[k] = sumR[k] + Select(sounds, v * V::Load(lanes.gainR + first), zero);
      const V next = pos + V::Load(lanes.increment + first);
      Select(sounds, next, pos).Store(lanes.pos + first);
      ended |= static_cast<uint64_t>(MoveMask(next >= one) & group) << first;
    }

  double partL[kGrainRunningSums];
  double partR[kGrainRunningSums];
  for (int k = 0; k < kSumVectors; ++k)
  {
    sumL[k].Store(partL + k * kLanes);
    sumR[k].Store(partR + k * kLanes);
  }
  const double left = ((partL[0] + partL[1]) + (partL[2] + partL[3])) + ((partL[4] + partL[5]) + (partL[6] + partL[7]));
  const double right =
    ((partR[0] + partR[1]) + (partR[2] + partR[3])) + ((partR[4] + partR[5]) + (partR[6] + partR[7]));
  return {left, right, ended};
}

// 2^x for |x| <= 1/64 (the vibrato's reach is 15 cents, 1/80 of an octave) as e^y, y = x ln 2,
// by its series to y^7: the first term left out is below 1e-20, so the result is within an ulp
// or so, and it costs a fraction of a general power of two.
template <class V>
void Exp2x4Simd(const double* in, double* out)
{
  constexpr double kLn2 = 0.6931471805599453;
  const V one = V::Broadcast(1.0);
  for (int k = 0; k < 4; k += V::kLanes)
  {
    const V y = V::Load(in + k) * V::Broadcast(kLn2);
    V p = V::Broadcast(1.0 / 5040.0);
    p = p * y + V::Broadcast(1.0 / 720.0);
    p = p * y + V::Broadcast(1.0 / 120.0);
    p = p * y + V::Broadcast(1.0 / 24.0);
    p = p * y + V::Broadcast(1.0 / 6.0);
    p = p * y + V::Broadcast(0.5);
    p = p * y + one;
    (p * y + one).Store(out + k);
  }
}
