// Test helper: both voices rendered side by side from one scenario (rate, parameter values, an
// optional second sample published part-way), frame by frame, with a running hash of every
// output bit so that a long render can be pinned by one number.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "instrument/dsp/OndavelCh1Engine.h"
#include "instrument/dsp/OndavelCh2Engine.h"
#include "tests/support/WavBytes.h"

namespace ondavel_test
{

// A tone with noise on top: grains read audible, non-repeating material.
inline std::vector<float> NoiseAndSine(int numFrames, double fileRate, double toneHz, unsigned seed)
{
  constexpr float kToneLevel = 0.5f;
  constexpr float kNoiseLevel = 0.2f;
  std::minstd_rand noise(seed);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::vector<float> samples(numFrames);
  for (int i = 0; i < numFrames; ++i)
    samples[i] = kToneLevel * static_cast<float>(std::sin(2.0 * std::numbers::pi * toneHz * i / fileRate)) +
                 kNoiseLevel * unit(noise);
  return samples;
}

struct VoiceScenario
{
  const char* name;
  double rate = 48000.0;
  std::function<void(OndavelCh1Engine&, OndavelCh2Engine&)> set;
  int republishAtFrame = -1; // a shorter second sample is published before this frame
};

// FNV-1a over the bit patterns of the values.
class OutputHash
{
public:
  void Add(double value)
  {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i)
    {
      mHash ^= (bits >> (8 * i)) & 0xFF;
      mHash *= 0x100000001B3ull;
    }
  }
  uint64_t Value() const { return mHash; }

private:
  uint64_t mHash = 0xCBF29CE484222325ull;
};

// One frame of both voices: chord L, R; granular L, R, scope L, scope R.
constexpr int kRenderChannels = 6;

struct VoicePair
{
  explicit VoicePair(const VoiceScenario& scenario)
  {
    constexpr uint32_t kFileRate = 44100;
    const std::vector<unsigned char> wav = test_support::MakeWav(test_support::WavFormat::Pcm16, 1, kFileRate,
                                                                 NoiseAndSine(5 * kFileRate, kFileRate, 220.0, 1));
    sample->Publish(wav.data(), wav.size());
    granular->mSource = sample.get();
    chord.SetSampleRate(scenario.rate);
    granular->mSampleRate = scenario.rate;
    chord.mGain = 1.0;
    granular->mVolume = 1.0;
    scenario.set(chord, *granular);
  }

  void Republish()
  {
    constexpr uint32_t kFileRate = 22050;
    const std::vector<unsigned char> wav = test_support::MakeWav(test_support::WavFormat::Pcm16, 1, kFileRate,
                                                                 NoiseAndSine(kFileRate / 2, kFileRate, 330.0, 2));
    sample->Publish(wav.data(), wav.size());
  }

  void Frame(double* out)
  {
    chord.Process(out[0], out[1]);
    granular->Process(out[2], out[3], out[4], out[5]);
  }

  std::unique_ptr<OndavelSample> sample = std::make_unique<OndavelSample>();
  OndavelCh1Engine chord;
  std::unique_ptr<OndavelCh2Engine> granular = std::make_unique<OndavelCh2Engine>();
};

} // namespace ondavel_test
