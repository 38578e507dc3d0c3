// IPlugProcessor: the audio side of a plug-in: sample rate, block size, connected channels,
// and the callbacks the wrapper makes. The wrapper sets rate and block size while audio is
// stopped and then calls OnReset; ProcessBlock runs on the audio thread.
#pragma once

#include "kit/iplug/IPlugConstants.h"
#include "kit/iplug/IPlugStructs.h"

#include <atomic>
#include <cstdint>

namespace iplug
{
class IPlugProcessor
{
public:
  static constexpr double kDefaultSampleRate = 44100.;
  static constexpr int kDefaultBlockSize = 1024;

  explicit IPlugProcessor(const Config& config);
  virtual ~IPlugProcessor();
  IPlugProcessor(const IPlugProcessor&) = delete;
  IPlugProcessor& operator=(const IPlugProcessor&) = delete;

  // Renders nFrames frames into the connected outputs, on the audio thread.
  virtual void ProcessBlock(sample** inputs, sample** outputs, int nFrames) = 0;
  // Audio is about to start or restart with the current rate and block size.
  virtual void OnReset() {}

  double GetSampleRate() const { return mSampleRate.load(std::memory_order_relaxed); }
  int GetBlockSize() const { return mBlockSize.load(std::memory_order_relaxed); }
  void SetSampleRate(double sampleRate) { mSampleRate.store(sampleRate, std::memory_order_relaxed); }
  void SetBlockSize(int blockSize) { mBlockSize.store(blockSize, std::memory_order_relaxed); }

  // The channels the configuration declares ("inputs-outputs").
  int MaxNChannels(ERoute direction) const { return mMaxNChannels[direction]; }
  // The number of channels the wrapper has connected in a direction.
  int NChannelsConnected(ERoute direction) const;
  // Marks n channels from idx on as connected or not. A host may connect more channels than
  // the configuration declares; channels from kMaxNChannels on are ignored.
  void SetChannelConnections(ERoute direction, int idx, int n, bool connected);

private:
  int mMaxNChannels[2] = {0, 0};
  std::atomic<uint32_t> mConnected[2] = {0u, 0u};
  std::atomic<double> mSampleRate{kDefaultSampleRate};
  std::atomic<int> mBlockSize{kDefaultBlockSize};
};
} // namespace iplug
