#include "instrument/dsp/OndavelCh2Engine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace
{
constexpr double kPi = std::numbers::pi;
constexpr uint64_t kAllSlotsActive = ~uint64_t{0};
constexpr double kMsPerSecond = 1000.0;

// xorshift32 shifts, and the uniform draw built from the top 24 bits of the state.
constexpr int kXorShiftA = 13;
constexpr int kXorShiftB = 17;
constexpr int kXorShiftC = 5;
constexpr int kUniformShift = 8;
constexpr double kUniformScale = 16777216.0; // 2^24

constexpr double kReferencePitchHz = 440.0; // the pitch that plays the sample at its own speed
constexpr double kMinPitchHz = 20.0;
constexpr double kMaxPitchHz = 8000.0;
constexpr double kUndefinedPitchHz = 4010.0; // what a pitch that is not a number plays at
constexpr double kDurationSpreadDepth = 0.6; // grain length varies by up to 60 % each way
constexpr double kMinIntervalFactor = 0.05;  // the spawn interval never drops below 5 % of its mean
constexpr double kMinAttack = 0.05;
constexpr double kMaxAttack = 0.95;
constexpr double kUndefinedEnvShape = 0.5;
constexpr double kPanAngleScale = 0.25 * kPi; // pan -1..1 maps to a quarter turn, equal power

constexpr double kDoublerModHz = 0.17;
constexpr double kDoublerRightModPhase = 2.0943951; // about a third of a turn between the taps
constexpr double kDoublerModDepthMs = 1.6;
constexpr double kDoublerRightTimeScale = 1.35;

// max(x, floor), where an x that is not a number also gives floor.
double AtLeast(double x, double floor) { return x > floor ? x : floor; }

double ClampOr(double x, double lo, double hi, double ifNotANumber)
{
  return std::isnan(x) ? ifNotANumber : std::clamp(x, lo, hi);
}
} // namespace

void OndavelCh2Engine::Reset()
{
  mGrains.lanes = {};
  mPlayhead = 0.0;
  mSpawnCountdown = 0.0;
  mRngState = kDefaultRngSeed;
  mDelayL.fill(0.0f);
  mDelayR.fill(0.0f);
  mDelayIndex = 0;
  mDoublerPhase = 0.0;
}

uint32_t OndavelCh2Engine::NextRandom()
{
  uint32_t x = mRngState;
  x ^= x << kXorShiftA;
  x ^= x >> kXorShiftB;
  x ^= x << kXorShiftC;
  mRngState = x;
  return x;
}

double OndavelCh2Engine::RandomUniform() { return (NextRandom() >> kUniformShift) / kUniformScale; }

double OndavelCh2Engine::RandomSigned() { return 2.0 * RandomUniform() - 1.0; }

inline OndavelSample::View OndavelCh2Engine::ReadSource() const noexcept
{
  return mSource ? mSource->Read() : OndavelSample::View{nullptr, 0, 0.0};
}

void OndavelCh2Engine::StepPlayhead(double pitchHz)
{
  const OndavelSample::View sample = ReadSource();
  if (sample.numFrames < 1)
    return;
  const double numFrames = sample.numFrames;
  const double ratio = mSampleRate > 0.0 ? sample.sampleRate / mSampleRate : 1.0;
  double playhead = mPlayhead + (pitchHz / kReferencePitchHz) * ratio;
  if (playhead >= numFrames)
    playhead -= numFrames;
  // A step that is not a finite number would leave the playhead stuck there for good.
  if (playhead < 0.0 || !std::isfinite(playhead))
    playhead = 0.0;
  mPlayhead = playhead;
}

void OndavelCh2Engine::SpawnGrain()
{
  GrainLanes& lanes = mGrains.lanes;
  if (lanes.active == kAllSlotsActive)
    return;
  const int index = std::countr_one(lanes.active);
  lanes.active |= uint64_t{1} << index;
  const double sampleRate = mSampleRate;

  // Grain seconds first, then frames: this grouping fixes the length's last bit.
  const double r1 = RandomSigned();
  const double length =
    AtLeast((mDurationMs / kMsPerSecond) * (1.0 + kDurationSpreadDepth * mDurationSpread * r1) * sampleRate, 1.0);
  lanes.pos[index] = 0.0;
  lanes.increment[index] = 1.0 / length;
  const double pitchHz = ClampOr(mPitchHz, kMinPitchHz, kMaxPitchHz, kUndefinedPitchHz);
  lanes.pitchHz[index] = pitchHz;
  GrainSlots::SetAttack(lanes, index,
                        kMinAttack + (kMaxAttack - kMinAttack) * ClampOr(mEnvShape, 0.0, 1.0, kUndefinedEnvShape));

  const double pan = ClampOr(mStereoSpread * RandomSigned(), -1.0, 1.0, 0.0);
  const double angle = (pan + 1.0) * kPanAngleScale;
  lanes.gainL[index] = std::cos(angle);
  lanes.gainR[index] = std::sin(angle);

  NextRandom(); // a draw that is taken but not used; it keeps the sequence of later draws

  lanes.span[index] = 0.0;
  const OndavelSample::View sample = ReadSource();
  if (sample.numFrames >= 1)
  {
    const double span = AtLeast((pitchHz / kReferencePitchHz) * (length / sampleRate) * sample.sampleRate, 1.0);
    lanes.span[index] = span;
    // The start is held back so that the whole grain fits before the sample's end.
    const double last = AtLeast(sample.numFrames - span, 0.0);
    const double base = std::min(last, mPlayhead);
    lanes.start[index] = base + mJitter * (last * RandomUniform() - base);
  }

  mLastGrainPan = static_cast<float>(pan);
  mGrainsSpawned.fetch_add(1, std::memory_order_relaxed);
}

// One tap of a delay line, linearly interpolated between the two frames around it. A delay
// beyond the line's length wraps around to a shorter one; one that is not a finite number
// (only reachable with a rate or time that is not) reads the line's first frame.
inline double OndavelCh2Engine::ReadTap(const std::array<float, kDelayLineSize>& line,
                                        double delayFrames) const noexcept
{
  constexpr double kLineSize = kDelayLineSize;
  double q = mDelayIndex - delayFrames;
  if (q < 0.0)
    q += kLineSize;
  if (!(q >= 0.0 && q < kLineSize))
  {
    // Same result as adding the line's length until q is not negative, since each of those
    // sums is exact until the last; a sum that rounds up to the line's length reads frame 0.
    q = std::isfinite(q) ? q - kLineSize * std::floor(q / kLineSize) : 0.0;
    if (q >= kLineSize)
      q = 0.0;
  }
  const int i = static_cast<int>(q);
  const double a = line[i & kDelayIndexMask];
  const double b = line[(i + 1) & kDelayIndexMask];
  const double f = q - i;
  return a * (1.0 - f) + b * f;
}

void OndavelCh2Engine::Process(double& outL, double& outR, double& scopeL, double& scopeR)
{
  const double sampleRate = mSampleRate;
  const double volume = mVolume;
  const double density = mDensity;
  const double densitySpread = mDensitySpread;
  const double pitchHz = mPitchHz;
  const double doubling = mDoubling;
  const double doublerTimeMs = mDoublerTimeMs;
  const double doublerFeedback = mDoublerFeedback;

  if (mSource)
    mSource->BeginReading();

  StepPlayhead(pitchHz);

  // What was left below 0 is dropped: the new interval replaces the countdown.
  mSpawnCountdown -= 1.0;
  if (mSpawnCountdown <= 0.0)
  {
    SpawnGrain();
    const double r = RandomSigned();
    mSpawnCountdown = (sampleRate / density) * AtLeast(1.0 + densitySpread * r, kMinIntervalFactor);
  }

  // A grain sounds in the frame in which it ends; one spawned above sounds from this frame on.
  GrainLanes& lanes = mGrains.lanes;
  const int sounding = std::popcount(lanes.active);
  // A lone grain costs less through the C library than through a vector call; the choice
  // depends on the count alone, so every vector target still gives the same output.
  const DspKernels& grainKernels = sounding > 1 ? *mKernels : DspKernelsFor(DspTarget::kReference);
  const OndavelSample::View sample = ReadSource();
  const GrainSums sums = grainKernels.renderGrains(lanes, sample.samples, sample.numFrames);
  lanes.active &= ~sums.ended;

  if (mSource)
    mSource->EndReading();

  // Sounding grains add as uncorrelated signals: scale by 1/sqrt(n) to keep the level steady.
  const double grainNorm = 1.0 / std::sqrt(static_cast<double>(std::max(sounding, 1)));
  const double dryL = sums.left * grainNorm;
  const double dryR = sums.right * grainNorm;

  mDoublerPhase += kDoublerModHz / sampleRate;
  if (mDoublerPhase >= 1.0)
    mDoublerPhase -= 1.0;
  const double modPhase = 2.0 * kPi * mDoublerPhase;
  const double s1 = std::sin(modPhase);
  const double s2 = std::sin(modPhase + kDoublerRightModPhase);
  const double framesPerMs = sampleRate / kMsPerSecond;
  // The taps read what earlier frames wrote; this frame's write follows.
  const double tapL = ReadTap(mDelayL, framesPerMs * (doublerTimeMs + kDoublerModDepthMs * s1));
  const double tapR =
    ReadTap(mDelayR, framesPerMs * (kDoublerRightTimeScale * doublerTimeMs + kDoublerModDepthMs * s2));

  const double norm = 1.0 / std::sqrt(1.0 + doubling * doubling);
  scopeL = (dryL + doubling * tapL) * norm;
  scopeR = (dryR + doubling * tapR) * norm;

  mDelayL[mDelayIndex] = static_cast<float>(std::tanh(dryL + doublerFeedback * tapL));
  mDelayR[mDelayIndex] = static_cast<float>(std::tanh(dryR + doublerFeedback * tapR));
  mDelayIndex = (mDelayIndex + 1) & kDelayIndexMask;

  outL = scopeL * volume;
  outR = scopeR * volume;
}
