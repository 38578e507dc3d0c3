// The vector kernels, written once over a lane type V that each target's source file defines
// (inside its own anonymous namespace, so nothing compiled for a wider instruction set can leak
// into code the baseline runs). V offers Broadcast, Load, Store, + - * /, the ordered compares
// <, >, >= as lane masks, Select(mask, a, b), Cos, Sin, Exp2, GatherField over grain slots and
// ReadSamples. Every operation is the same IEEE operation, in the same order, as the
// reference's scalar code; only the SLEEF functions round differently from the C library.
// This header uses nothing of the standard library on purpose: an inline function of it
// instantiated here would be compiled for this file's instruction set.
#pragma once

#include "instrument/dsp/OndavelGrain.h"

template <class V>
void RenderGrainsSimd(OndavelGrain* grains, const int* slots, int count, const float* samples, int numFrames, double* contribL,
                      double* contribR)
{
  constexpr int kLanes = V::kLanes;
  const V zero = V::Broadcast(0.0);
  const V one = V::Broadcast(1.0);
  const V pi = V::Broadcast(3.141592653589793);
  const V grainLevel = V::Broadcast(0.5);
  const V lastFrame = V::Broadcast(static_cast<double>(numFrames - 1));
  const bool hasSample = numFrames >= 1;

  // contribL/R hold 64 entries and kLanes divides 64, so whole groups always fit.
  for (int first = 0; first < count; first += kLanes)
  {
    // A group that runs past the last sounding grain repeats it; those lanes are not kept.
    const int valid = count - first < kLanes ? count - first : kLanes;
    int lanes[kLanes];
    for (int k = 0; k < kLanes; ++k)
      lanes[k] = slots[first + (k < valid ? k : valid - 1)];

    const V pos = V::GatherField(grains, lanes, &OndavelGrain::pos);
    const V attack = V::GatherField(grains, lanes, &OndavelGrain::attack);

    V value = zero;
    if (hasSample)
    {
      const V span = V::GatherField(grains, lanes, &OndavelGrain::span);
      V p = V::GatherField(grains, lanes, &OndavelGrain::start) + pos * span;
      p = Select(p >= zero, p, zero);  // also a position that is not a number
      p = Select(p > lastFrame, lastFrame, p);
      value = Select(span > zero, V::ReadSamples(samples, p, numFrames - 1), zero);
    }

    const V rising = pos < attack;
    const V phase = Select(rising, pos * pi / attack, (pos - attack) * pi / (one - attack));
    const V c = V::Cos(phase);
    const V envelope = Select(rising, one - c, one + c);
    const V v = value * (grainLevel * envelope);
    (v * V::GatherField(grains, lanes, &OndavelGrain::gainL)).Store(contribL + first);
    (v * V::GatherField(grains, lanes, &OndavelGrain::gainR)).Store(contribR + first);

    double next[kLanes];
    (pos + V::GatherField(grains, lanes, &OndavelGrain::increment)).Store(next);
    for (int k = 0; k < valid; ++k)
      grains[lanes[k]].pos = next[k];
  }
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
