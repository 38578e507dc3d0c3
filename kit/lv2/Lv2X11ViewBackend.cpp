#include "kit/lv2/Lv2X11ViewBackend.h"

#include <cmath>
#include <cstdint>

namespace lv2
{
namespace
{

// The view's frame in the container's coordinates, in whole pixels.
struct PixelFrame
{
  int x, y, width, height;
};

int Pixels(double value) { return std::isfinite(value) ? static_cast<int>(std::lround(value)) : 0; }

PixelFrame InContainer(const auv3::View& view)
{
  double x = view.Frame().origin.x;
  double y = view.Frame().origin.y;
  // The container itself is the X window; its own origin is the host's business.
  for (const auv3::View* up = view.Superview(); up && up->Superview(); up = up->Superview())
  {
    x += up->Frame().origin.x;
    y += up->Frame().origin.y;
  }
  return {Pixels(x), Pixels(y), Pixels(view.Frame().size.width), Pixels(view.Frame().size.height)};
}

} // namespace

void* X11ViewBackend::MakeEditorParent(auv3::View& editorView)
{
  auto* windows = static_cast<X11Windows*>(editorView.Window());
  if (!windows)
    return nullptr;
  const PixelFrame frame = InContainer(editorView);
  const X11Windows::XID window = windows->MakeChild(frame.x, frame.y, frame.width, frame.height);
  if (window == 0)
    return nullptr;
  mNatives[&editorView] = {windows, window};
  return reinterpret_cast<void*>(static_cast<uintptr_t>(window));
}

void X11ViewBackend::ReleaseEditorParent(auv3::View& editorView, void*)
{
  const auto found = mNatives.find(&editorView);
  if (found == mNatives.end())
    return;
  found->second.windows->Destroy(found->second.window);
  mNatives.erase(found);
}

void X11ViewBackend::FrameChanged(auv3::View& view)
{
  const auto found = mNatives.find(&view);
  if (found == mNatives.end())
    return;
  const PixelFrame frame = InContainer(view);
  found->second.windows->MoveResize(found->second.window, frame.x, frame.y, frame.width, frame.height);
}

} // namespace lv2
