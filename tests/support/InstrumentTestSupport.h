// The headless instrument every instrument and state test starts from, and small helpers: a
// WAV file made in memory for the granular voice, and setting a parameter as the page would.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

#include "instrument/Ondavel.h"
#include "kit/iplug/HeadlessHost.h"
#include "tests/support/WavBytes.h"

namespace ondavel_test
{
constexpr double kTestRate = 48000.0;

// A made instrument with its defaults applied, reset at kTestRate.
struct TestInstrument
{
  TestInstrument() { host.Reset(kTestRate); }

  iplug::HeadlessHost host;
  Ondavel& plug = static_cast<Ondavel&>(host.Plug());
};

// Sets a parameter in its own unit through the framework's constraint, then OnParamChange.
inline void SetParam(Ondavel& plug, int paramIdx, double value)
{
  plug.GetParam(paramIdx)->Set(value);
  plug.OnParamChange(paramIdx);
}

// A mono 16-bit WAV file of a sine at 32767/32768 of full scale, each sample rounded to the
// nearest step (k / 32768 is exact in a float).
inline std::vector<unsigned char> MakeSineWav(int frames, int rate, double freqHz)
{
  constexpr double kPeak = 32767.0;
  std::vector<float> samples(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i)
  {
    const double s = std::sin(2.0 * std::numbers::pi * freqHz * i / rate);
    samples[static_cast<size_t>(i)] = static_cast<float>(std::lround(s * kPeak) / 32768.0);
  }
  return test_support::MakeWav(test_support::WavFormat::Pcm16, 1, static_cast<unsigned>(rate), samples);
}

inline bool PublishSine(Ondavel& plug, int frames = 48000, double freqHz = 330.0)
{
  const std::vector<unsigned char> wav = MakeSineWav(frames, static_cast<int>(kTestRate), freqHz);
  return plug.mSample.Publish(wav.data(), wav.size());
}
} // namespace ondavel_test
