// IPlugAUv3: the base of a plug-in built as the audio-unit plug-in. The audio unit that owns
// it starts the idle timer (CreateTimer) and sets rate and block size from the host.
#pragma once

#include "kit/iplug/IPlugAPIBase.h"
#include "kit/iplug/IPlugProcessor.h"

namespace iplug
{
class IPlugAUv3 : public IPlugAPIBase, public IPlugProcessor
{
public:
  IPlugAUv3(const InstanceInfo& info, const Config& config);
  ~IPlugAUv3() override;

  // The host owns the view's size: a resize asked for by the editor is not performed here.
  bool EditorResize(int /*viewWidth*/, int /*viewHeight*/) override { return false; }
};
} // namespace iplug
