// The view backend of a plug-in's editor in a host's X window. The container view's tree is
// attached to the X11Windows that holds it (View::AttachToWindow with its address); each
// editor view then gets a child X window of the container, at the view's frame, for the
// editor helper to put its page into, and follows the view's frame from there.
#pragma once

#include "kit/auv3/AUv3View.h"
#include "kit/lv2/Lv2X11Windows.h"

#include <map>

namespace lv2
{

class X11ViewBackend final : public auv3::ViewBackend
{
public:
  // The X window id, as a pointer-sized integer; null when the view is in no X11Windows.
  void* MakeEditorParent(auv3::View& editorView) override;
  void ReleaseEditorParent(auv3::View& editorView, void* parent) override;
  void FrameChanged(auv3::View& view) override;

private:
  struct Native
  {
    X11Windows* windows;
    X11Windows::XID window;
  };
  std::map<const auv3::View*, Native> mNatives;
};

} // namespace lv2
