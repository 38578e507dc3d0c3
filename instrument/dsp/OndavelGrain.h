// The granular voice's grains in two forms: a record of one slot (what a spawn decides, and
// what a caller reads or sets through GrainSlots), and the lanes the voice keeps them in, one
// array per field, so that the vector kernels load neighbouring slots with plain vector loads.
// Plain types only: the vector files include this header and must compile no inline function
// of it.
#pragma once

#include <cstdint>

struct OndavelGrain
{
  bool active = false;
  double pos = 0.0;       // progress through the grain, 0..1
  double increment = 0.0; // progress per frame, 1 / length in frames
  double pitchHz = 0.0;
  double gainL = 0.0;
  double gainR = 0.0;
  double attack = 0.0; // fraction of the grain's life at which the envelope peaks
  double start = 0.0;  // sample frame where the grain begins
  double span = 0.0;   // sample frames the grain travels through; 0 without a sample
};

constexpr int kGrainSlots = 64; // one bit of a slot mask per slot

// The fields of OndavelGrain, slot i at index i; aligned for the widest vector. No member
// initialisers (see above): value-initialise it.
struct GrainLanes
{
  alignas(64) double pos[kGrainSlots];
  alignas(64) double increment[kGrainSlots];
  alignas(64) double pitchHz[kGrainSlots];
  alignas(64) double gainL[kGrainSlots];
  alignas(64) double gainR[kGrainSlots];
  alignas(64) double attack[kGrainSlots];
  alignas(64) double start[kGrainSlots];
  alignas(64) double span[kGrainSlots];
  // pi / attack and pi / (1 - attack): the vector kernels multiply by these where the reference
  // divides. Written with attack, by GrainSlots::SetAttack only.
  alignas(64) double risingPhaseScale[kGrainSlots];
  alignas(64) double fallingPhaseScale[kGrainSlots];
  uint64_t active; // bit i set while slot i's grain sounds
};
