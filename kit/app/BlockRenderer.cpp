#include "kit/app/BlockRenderer.h"

#include "kit/iplug/FlushDenormals.h"

#include <algorithm>
#include <cstddef>

namespace iplug
{

BlockRenderer::BlockRenderer(IPlugProcessor& plug)
  : mPlug(plug)
{
  for (size_t c = 0; c < kMaxNChannels; ++c)
  {
    mOutPtrs[c] = mBlockOut[c].data();
    mInPtrs[c] = mSilentInput.data();
  }
}

void BlockRenderer::Prepare(int outChanL, int outChanR)
{
  mOutChanL = outChanL;
  mOutChanR = outChanR;
  mBlockPos = kBlockFrames;
  mEnding.store(false, std::memory_order_relaxed);
  mDone.store(false, std::memory_order_relaxed);
}

void BlockRenderer::Render(double* outputs, int nOutputs, int nFrames)
{
  if (nFrames <= 0 || !outputs)
    return;
  std::fill(outputs, outputs + static_cast<std::ptrdiff_t>(nOutputs) * nFrames, 0.);
  if (mDone.load(std::memory_order_relaxed))
    return;
  const ScopedFlushDenormals flushDenormals;

  const bool ending = mEnding.load(std::memory_order_acquire);
  double* left = mOutChanL < nOutputs ? outputs + static_cast<std::ptrdiff_t>(mOutChanL) * nFrames : nullptr;
  double* right = mOutChanR < nOutputs ? outputs + static_cast<std::ptrdiff_t>(mOutChanR) * nFrames : nullptr;
  int written = 0;
  while (written < nFrames)
  {
    if (mBlockPos == kBlockFrames)
    {
      mPlug.ProcessBlock(mInPtrs.data(), mOutPtrs.data(), kBlockFrames);
      mBlockPos = 0;
    }
    const int n = std::min(kBlockFrames - mBlockPos, nFrames - written);
    for (int i = 0; i < n; ++i)
    {
      // Two device channels may be one; the sum keeps both sides.
      if (left)
        left[written + i] += mBlockOut[0][static_cast<size_t>(mBlockPos + i)];
      if (right)
        right[written + i] += mBlockOut[1][static_cast<size_t>(mBlockPos + i)];
    }
    mBlockPos += n;
    written += n;
  }

  if (ending)
  {
    // The last buffer fades to silence, so that stopping makes no click.
    for (int c = 0; c < nOutputs; ++c)
      for (int i = 0; i < nFrames; ++i)
        outputs[static_cast<std::ptrdiff_t>(c) * nFrames + i] *= 1. - static_cast<double>(i + 1) / nFrames;
    mDone.store(true, std::memory_order_release);
  }
}

} // namespace iplug
