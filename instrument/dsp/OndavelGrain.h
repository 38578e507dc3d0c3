// One grain slot of the granular voice: a plain record, so that the vector kernels can read
// it without anything else of the voice. They load the eight doubles from pos to span as two
// runs of four, so those stay together and in this order.
#pragma once

struct OndavelGrain
{
  bool active = false;
  double pos = 0.0;        // progress through the grain, 0..1
  double increment = 0.0;  // progress per frame, 1 / length in frames
  double pitchHz = 0.0;
  double gainL = 0.0;
  double gainR = 0.0;
  double attack = 0.0;     // fraction of the grain's life at which the envelope peaks
  double start = 0.0;      // sample frame where the grain begins
  double span = 0.0;       // sample frames the grain travels through; 0 without a sample
};
