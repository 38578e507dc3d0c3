#include "kit/iplug/HeadlessHost.h"

#include <algorithm>
#include <stdexcept>

namespace iplug
{
HeadlessHost::HeadlessHost()
  : mPlug(MakePlug(InstanceInfo{}))
{
  mProcessor = dynamic_cast<IPlugProcessor*>(mPlug.get());
  if (!mProcessor)
    throw std::logic_error("HeadlessHost: the plug-in has no audio processor");
  SetOutputs(kNumBufferChannels);
  mPlug->OnParamReset(kReset);
}

HeadlessHost::~HeadlessHost() = default;

void HeadlessHost::Reset(double sampleRate, int blockSize)
{
  if (blockSize > 0)
    mProcessor->SetBlockSize(blockSize);
  mProcessor->SetSampleRate(sampleRate);
  mProcessor->OnReset();
}

void HeadlessHost::SetOutputs(int nOutputs)
{
  mNOutputs = std::clamp(nOutputs, 0, kMaxNChannels);
  mProcessor->SetChannelConnections(kOutput, 0, kMaxNChannels, false);
  mProcessor->SetChannelConnections(kOutput, 0, mNOutputs, true);
  ResizeBuffers(std::max(mNOutputs, kNumBufferChannels), static_cast<int>(mBuffers.empty() ? 0 : mBuffers[0].size()));
}

bool HeadlessHost::SetParam(int paramIdx, double value)
{
  IParam* param = mPlug->GetParam(paramIdx);
  if (!param)
    return false;
  param->SetOrDefault(value);
  mPlug->OnParamChange(paramIdx, kUI);
  return true;
}

void HeadlessHost::Render(int nFrames)
{
  nFrames = std::max(nFrames, 0);
  ResizeBuffers(static_cast<int>(mBuffers.size()), nFrames);
  for (std::vector<double>& buffer : mBuffers)
    std::fill(buffer.begin(), buffer.begin() + nFrames, 0.);
  mProcessor->ProcessBlock(nullptr, mOutputPtrs.data(), nFrames);
  mLastBlockFrames = nFrames;
}

const double* HeadlessHost::Output(int ch) const
{
  return ch >= 0 && ch < static_cast<int>(mBuffers.size()) ? mBuffers[static_cast<size_t>(ch)].data() : nullptr;
}

void HeadlessHost::ResizeBuffers(int nChannels, int nFrames)
{
  // Buffers only grow, so that rendering a block never allocates once the size has been seen.
  if (static_cast<int>(mBuffers.size()) < nChannels)
    mBuffers.resize(static_cast<size_t>(nChannels));
  for (std::vector<double>& buffer : mBuffers)
    if (static_cast<int>(buffer.size()) < nFrames)
      buffer.resize(static_cast<size_t>(nFrames));
  mOutputPtrs.clear();
  for (std::vector<double>& buffer : mBuffers)
    mOutputPtrs.push_back(buffer.data());
}
} // namespace iplug
