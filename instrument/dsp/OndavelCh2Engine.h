// Channel 2, the granular voice: up to kMaxGrains short grains cut from the loaded sample at a
// randomised rate, each with a random length, a raised-cosine envelope, an equal-power pan and a
// start near a playhead that travels through the sample at the grain pitch; their sum runs
// through a stereo doubler (two modulated delay lines with saturating feedback). Spawning is
// scalar; the sounding grains' envelopes, reads and pans run on the chosen DspKernels. Process
// runs once per frame on the audio thread and reads the sample only through OndavelSample's
// reading bracket. All memory (grain slots, delay lines) is part of the object: build it on the heap.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "instrument/dsp/DspKernels.h"
#include "instrument/dsp/GrainSlots.h"
#include "instrument/dsp/RelaxedValue.h"
#include "instrument/sample/OndavelSample.h"

class OndavelCh2Engine
{
public:
  static constexpr int kMaxGrains = kGrainSlots;
  static constexpr int kDelayLineSize = 65536;
  static constexpr int kDelayIndexMask = kDelayLineSize - 1;
  static constexpr uint32_t kDefaultRngSeed = 0x0051EED3;

  using Grain = OndavelGrain;

  // Which kernels compute the sounding grains; the best the processor runs unless set.
  // Call only while audio is stopped.
  void SetDspTarget(DspTarget target) noexcept { mKernels = &DspKernelsFor(target); }

  // Back to the voice as built, its rate, parameter fields and sample kept: no grain sounding,
  // the playhead, the spawn countdown and the doubler at their start, the delay lines silent and
  // the random generator at the default seed. The counts for the page's grain report go on.
  // Call only while audio is stopped.
  void Reset();

  // One stereo frame. scopeL/scopeR are the signal before mVolume.
  void Process(double& outL, double& outR, double& scopeL, double& scopeR);

  // Claims the first free slot for a new grain; does nothing when all slots sound.
  void SpawnGrain();

  // The xorshift generator: each draw steps the state once.
  uint32_t NextRandom();
  double RandomUniform(); // [0, 1), 24 bits
  double RandomSigned();  // [-1, 1)

  double mSampleRate = 44100.0;
  OndavelSample* mSource = nullptr;
  RelaxedValue<double> mVolume{1.0};
  RelaxedValue<double> mDensity{8.0};
  RelaxedValue<double> mDensitySpread{0.5};
  RelaxedValue<double> mDurationMs{120.0};
  RelaxedValue<double> mDurationSpread{0.33};
  RelaxedValue<double> mPitchHz{440.0};
  RelaxedValue<double> mEnvShape{0.5};
  RelaxedValue<double> mStereoSpread{0.6};
  RelaxedValue<double> mJitter{0.35};
  RelaxedValue<double> mDoubling{0.0};
  RelaxedValue<double> mDoublerTimeMs{20.0};
  RelaxedValue<double> mDoublerFeedback{0.0};
  GrainSlots mGrains;
  double mPlayhead = 0.0;
  double mSpawnCountdown = 0.0;
  uint32_t mRngState = kDefaultRngSeed;
  std::array<float, kDelayLineSize> mDelayL{};
  std::array<float, kDelayLineSize> mDelayR{};
  int mDelayIndex = 0;
  double mDoublerPhase = 0.0;
  std::atomic<int> mGrainsSpawned{0};
  RelaxedValue<float> mLastGrainPan{0.0f};

private:
  const DspKernels* mKernels = &DspKernelsFor(BestDspTarget());

  OndavelSample::View ReadSource() const noexcept;
  void StepPlayhead(double pitchHz);
  double ReadTap(const std::array<float, kDelayLineSize>& line, double delayFrames) const noexcept;
};
