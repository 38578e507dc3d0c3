// IPlugAUv3: the base of a plug-in built as the audio-unit plug-in. The audio unit that owns
// it starts the idle timer (CreateTimer) and sets rate and block size from the host.
#pragma once

#include "kit/iplug/IPlugAPIBase.h"
#include "kit/iplug/IPlugProcessor.h"

namespace iplug
{
// Where the page's edits go besides the plug-in: the host, which records them (a gesture's
// begin and end, and each value the page sets, as the parameter's plain value). Main thread.
class HostParameterSink
{
public:
  virtual ~HostParameterSink() = default;
  virtual void BeginEdit(int paramIdx) = 0;
  virtual void SetValue(int paramIdx, double value) = 0;
  virtual void EndEdit(int paramIdx) = 0;
};

class IPlugAUv3 : public IPlugAPIBase, public IPlugProcessor
{
public:
  IPlugAUv3(const InstanceInfo& info, const Config& config);
  ~IPlugAUv3() override;

  // The host owns the view's size: a resize asked for by the editor is not performed here.
  bool EditorResize(int /*viewWidth*/, int /*viewHeight*/) override { return false; }

  // The host's editor that hears the page's edits from now on (null: none).
  void SetHostParameterSink(HostParameterSink* sink) { mHostSink = sink; }
  void BeginInformHostOfParamChangeFromUI(int paramIdx) override;
  void SendParameterValueFromUI(int paramIdx, double normalizedValue) override;
  void EndInformHostOfParamChangeFromUI(int paramIdx) override;

private:
  HostParameterSink* mHostSink = nullptr;
};
} // namespace iplug
