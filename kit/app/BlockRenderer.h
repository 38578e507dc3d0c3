// Renders the plug-in into the device's buffers: whole blocks of 64 frames, whatever buffer
// size the device uses, onto the two chosen device channels, and a fade to silence over the
// last buffer once the main thread asks the stream to end. It renders with subnormal numbers
// flushed to zero, whatever the device layer's thread had set.
//
// Render runs on the audio thread only, and everything but the two flags is the audio
// thread's while a stream runs. The main thread calls Prepare only while no stream runs, and
// RequestEnd / IsDone to end one.
#pragma once

#include "kit/iplug/IPlugConstants.h"
#include "kit/iplug/IPlugProcessor.h"

#include <array>
#include <atomic>

namespace iplug
{

class BlockRenderer
{
public:
  static constexpr int kBlockFrames = 64;

  explicit BlockRenderer(IPlugProcessor& plug);
  BlockRenderer(const BlockRenderer&) = delete;
  BlockRenderer& operator=(const BlockRenderer&) = delete;

  // Starts afresh for a new stream that plays on these device channels (from 0).
  void Prepare(int outChanL, int outChanR);
  // The next buffer is the last: it fades out, and IsDone turns true after it.
  void RequestEnd() { mEnding.store(true, std::memory_order_release); }
  bool IsDone() const { return mDone.load(std::memory_order_acquire); }

  // Fills nOutputs non-interleaved channels of nFrames frames; no allocation, no lock.
  void Render(double* outputs, int nOutputs, int nFrames);

private:
  IPlugProcessor& mPlug;
  std::atomic<bool> mEnding{false};
  std::atomic<bool> mDone{false};
  int mOutChanL = 0;
  int mOutChanR = 1;
  int mBlockPos = kBlockFrames; // frames of the current block already handed out
  std::array<std::array<sample, kBlockFrames>, kMaxNChannels> mBlockOut{};
  std::array<sample, kBlockFrames> mSilentInput{};
  std::array<sample*, kMaxNChannels> mOutPtrs{};
  std::array<sample*, kMaxNChannels> mInPtrs{};
};

} // namespace iplug
