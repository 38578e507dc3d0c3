// IPlugAPIBase: what every wrapper (standalone application, plug-in) drives: the idle timer
// that calls OnIdle every 20 ms on the main thread, messages from the page to the plug-in,
// editor resizing and the host's questions.
#pragma once

#include "kit/iplug/IPluginBase.h"
#include "kit/iplug/ITimer.h"
#include "kit/iplug/PageEventQueue.h"

#include <memory>

namespace iplug
{
class IPlugAPIBase : public IPluginBase
{
public:
  explicit IPlugAPIBase(const Config& config);
  ~IPlugAPIBase() override;

  // Called on every tick of the idle timer, on the main thread.
  virtual void OnIdle() {}

  // The host's questions; the defaults accept every view size and show nothing of their own.
  virtual bool OnHostRequestingSupportedViewConfiguration(int /*width*/, int /*height*/) { return true; }
  virtual void OnHostSelectedViewConfiguration(int /*width*/, int /*height*/) {}
  virtual bool OnHostRequestingAboutBox() { return false; }
  virtual bool OnHostRequestingProductHelp() { return false; }

  // A message from the page: OnMessage with the same values; its answer is not used.
  void SendArbitraryMsgFromUI(int msgTag, int ctrlTag = kNoTag, int dataSize = 0, const void* pData = nullptr) override;

  // Without needsPlatformResize it accepts at once; with it the wrapper's EditorResize decides.
  bool EditorResizeFromUI(int viewWidth, int viewHeight, bool needsPlatformResize) override;
  // The wrapper resizes its window; true when it did.
  virtual bool EditorResize(int /*viewWidth*/, int /*viewHeight*/) { return false; }

  // Starts the 20 ms idle timer (a wrapper calls it once); the timer stops with the object.
  void CreateTimer();
  Timer* GetTimer() { return mTimer.get(); }
  // One tick of the idle timer: forwards the queued page events, then OnIdle.
  void OnTimer(Timer& timer);

  // Parameter values and MIDI for the page from threads other than the main thread.
  PageEventQueue& GetPageEventQueue() { return mPageEvents; }

private:
  std::unique_ptr<Timer> mTimer;
  PageEventQueue mPageEvents;
};

// The plug-in's factory: declared here, defined by the plug-in. The wrapper owns the result
// and deletes it through its virtual destructor.
IPlugAPIBase* MakePlug(const InstanceInfo& info);
} // namespace iplug
