// HeadlessHost: runs a plug-in made by MakePlug without a window or an audio device, the way
// a wrapper would: defaults applied at creation, OnReset at a chosen rate, blocks of any size
// rendered into the host's own output buffers, which tests and tools then read.
#pragma once

#include "kit/iplug/IPlugAPIBase.h"
#include "kit/iplug/IPlugProcessor.h"

#include <memory>
#include <vector>

namespace iplug
{
class HeadlessHost
{
public:
  static constexpr int kNumBufferChannels = 2;

  // Makes the plug-in through MakePlug, connects kNumBufferChannels outputs and applies every
  // parameter's value (OnParamReset with the reset source).
  HeadlessHost();
  ~HeadlessHost();
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  IPlugAPIBase& Plug() { return *mPlug; }
  IPlugProcessor& Processor() { return *mProcessor; }

  // Sets the rate (and block size, when above 0) and calls OnReset, as a wrapper does before
  // audio starts.
  void Reset(double sampleRate, int blockSize = 0);

  // Connects the first nOutputs output channels and disconnects the rest. The host keeps
  // max(nOutputs, 2) output buffers, so channels beyond two exist and can be read.
  void SetOutputs(int nOutputs);

  // Sets a parameter as the page would: the parameter's constraint, then OnParamChange with
  // the UI source. A value that is not a finite number gives the default. False for an
  // index outside the parameters.
  bool SetParam(int paramIdx, double value);

  // Renders one block of nFrames frames (0 or more). The output buffers are zeroed first, so
  // a channel that the plug-in does not write reads 0.
  void Render(int nFrames);
  // The last block's output of channel ch (nFrames values), or null for a channel the host
  // has no buffer for.
  const double* Output(int ch) const;
  int LastBlockFrames() const { return mLastBlockFrames; }

private:
  void ResizeBuffers(int nChannels, int nFrames);

  std::unique_ptr<IPlugAPIBase> mPlug;
  IPlugProcessor* mProcessor = nullptr;
  int mNOutputs = 0;
  int mLastBlockFrames = 0;
  std::vector<std::vector<double>> mBuffers;
  std::vector<double*> mOutputPtrs;
};
} // namespace iplug
