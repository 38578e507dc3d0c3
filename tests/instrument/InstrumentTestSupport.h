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

// A mono 16-bit WAV file of a full-scale sine.
inline std::vector<unsigned char> MakeSineWav(int frames, int rate, double freqHz)
{
  constexpr int kHeaderBytes = 44;
  constexpr double kFullScale = 32767.0;
  const uint32_t dataBytes = static_cast<uint32_t>(frames) * 2;
  std::vector<unsigned char> wav(kHeaderBytes + dataBytes);
  auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) wav[at + i] = static_cast<unsigned char>(v >> (8 * i)); };
  auto put16 = [&](size_t at, uint16_t v) { wav[at] = static_cast<unsigned char>(v); wav[at + 1] = static_cast<unsigned char>(v >> 8); };
  std::memcpy(&wav[0], "RIFF", 4);
  put32(4, kHeaderBytes - 8 + dataBytes);
  std::memcpy(&wav[8], "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);   // PCM
  put16(22, 1);   // mono
  put32(24, static_cast<uint32_t>(rate));
  put32(28, static_cast<uint32_t>(rate) * 2);
  put16(32, 2);
  put16(34, 16);
  std::memcpy(&wav[36], "data", 4);
  put32(40, dataBytes);
  for (int i = 0; i < frames; ++i)
  {
    const double s = std::sin(2.0 * std::numbers::pi * freqHz * i / rate);
    put16(kHeaderBytes + 2 * static_cast<size_t>(i), static_cast<uint16_t>(static_cast<int16_t>(std::lround(s * kFullScale))));
  }
  return wav;
}

inline bool PublishSine(Ondavel& plug, int frames = 48000, double freqHz = 330.0)
{
  const std::vector<unsigned char> wav = MakeSineWav(frames, static_cast<int>(kTestRate), freqHz);
  return plug.mSample.Publish(wav.data(), wav.size());
}
}  // namespace ondavel_test
