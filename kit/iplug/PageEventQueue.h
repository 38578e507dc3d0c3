// Events for the page that arise off the main thread: parameter values that a host sets on
// its own threads, and MIDI that arrives on the audio or MIDI input thread. Posting never
// locks or allocates; the idle tick drains everything on the main thread before OnIdle, so
// the page hears of them within one tick.
#pragma once

#include "kit/iplug/IPlugQueue.h"
#include "kit/iplug/IPlugStructs.h"

#include <atomic>
#include <memory>

namespace iplug
{

class PageEventQueue
{
public:
  // MIDI messages that can wait between two ticks; more are dropped.
  static constexpr std::size_t kMaxMidiMsgs = 1024;

  explicit PageEventQueue(int nParams)
    : mNParams(nParams > 0 ? nParams : 0)
    , mParams(std::make_unique<ParamSlot[]>(static_cast<std::size_t>(mNParams)))
  {
  }

  // From any thread, several at once included: the page gets the latest value of each
  // parameter posted since the last tick. An index outside the parameters is ignored.
  void PostParameterValue(int paramIdx, double normalizedValue)
  {
    if (paramIdx < 0 || paramIdx >= mNParams)
      return;
    mParams[paramIdx].value.store(normalizedValue, std::memory_order_relaxed);
    mParams[paramIdx].pending.store(true, std::memory_order_release);
  }

  // From one producer thread at a time. False when the queue is full.
  bool PostMidiMsg(const IMidiMsg& msg) { return mMidi.Push(msg); }

  // Main thread: onParam(index, normalised value) for each posted parameter in index order,
  // then onMidi(msg) for each message, oldest first.
  template <class OnParam, class OnMidi>
  void Drain(OnParam&& onParam, OnMidi&& onMidi)
  {
    for (int i = 0; i < mNParams; ++i)
      if (mParams[i].pending.exchange(false, std::memory_order_acquire))
        onParam(i, mParams[i].value.load(std::memory_order_relaxed));
    IMidiMsg msg;
    while (mMidi.Pop(msg))
      onMidi(msg);
  }

private:
  struct ParamSlot
  {
    std::atomic<double> value{0.};
    std::atomic<bool> pending{false};
  };

  int mNParams;
  std::unique_ptr<ParamSlot[]> mParams;
  IPlugQueue<IMidiMsg, kMaxMidiMsgs> mMidi;
};

} // namespace iplug
