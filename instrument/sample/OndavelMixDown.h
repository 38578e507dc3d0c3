// The one mix-down rule every decoder folds its channels with: a double accumulator that takes
// the channels in order from channel 0, divided by the channel count, rounded to float. One
// channel is passed through unchanged, so a mono file's samples come out bit for bit (the
// accumulator would turn -0.0 into +0.0).
#pragma once

#include <cstddef>

namespace ondavel_sample
{

// `sampleAt(c)` gives channel c of the frame as a double.
template <typename SampleAt>
inline float MixDownFrame(unsigned channels, const SampleAt& sampleAt)
{
  if (channels == 1)
    return static_cast<float>(sampleAt(0u));
  double sum = 0.0;
  for (unsigned c = 0; c < channels; ++c)
    sum += sampleAt(c);
  return static_cast<float>(sum / static_cast<double>(channels));
}

// The most frames a result may hold: a published slot counts its frames in an int.
constexpr size_t kMaxDecodedFrames = 2147483647;

} // namespace ondavel_sample
