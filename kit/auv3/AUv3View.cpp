#include "kit/auv3/AUv3View.h"

#include <algorithm>

namespace auv3
{
namespace
{
std::unique_ptr<ViewBackend>& Backend()
{
  static std::unique_ptr<ViewBackend> backend;
  return backend;
}
} // namespace

void SetViewBackend(std::unique_ptr<ViewBackend> backend) { Backend() = std::move(backend); }

ViewBackend* CurrentViewBackend() { return Backend().get(); }

View::View(Rect frame)
  : mFrame(frame)
{
}

View::~View()
{
  for (const std::shared_ptr<View>& subview : mSubviews)
    subview->mSuperview = nullptr;
}

void View::SetFrame(Rect frame) { ChangeFrame(frame); }

void View::SetFrameSize(Size size) { ChangeFrame({mFrame.origin, size}); }

void View::SetFrameOrigin(Point origin) { ChangeFrame({origin, mFrame.size}); }

void View::ChangeFrame(Rect frame)
{
  const Size oldSize = mFrame.size;
  mFrame = frame;
  if (ViewBackend* backend = CurrentViewBackend())
    backend->FrameChanged(*this);
  if (!EqualSizes(oldSize, frame.size))
    ResizeSubviews(oldSize);
}

void View::ResizeSubviews(Size oldSize)
{
  const double dw = mFrame.size.width - oldSize.width;
  const double dh = mFrame.size.height - oldSize.height;
  // A copy: a subview's own reaction may change this list.
  const std::vector<std::shared_ptr<View>> subviews = mSubviews;
  for (const std::shared_ptr<View>& subview : subviews)
  {
    const unsigned mask = subview->mAutoresizingMask;
    if (!(mask & (kViewWidthSizable | kViewHeightSizable)))
      continue;
    Size size = subview->mFrame.size;
    if (mask & kViewWidthSizable)
      size.width += dw;
    if (mask & kViewHeightSizable)
      size.height += dh;
    subview->SetFrameSize(size);
  }
}

void View::AddSubview(const std::shared_ptr<View>& view)
{
  if (!view || view.get() == this)
    return;
  const std::shared_ptr<View> keep = view;
  view->RemoveFromSuperview();
  view->mSuperview = this;
  mSubviews.push_back(view);
}

void View::RemoveFromSuperview()
{
  View* superview = mSuperview;
  if (!superview)
    return;
  mSuperview = nullptr;
  auto& siblings = superview->mSubviews;
  siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                [this](const std::shared_ptr<View>& v) { return v.get() == this; }),
                 siblings.end());
}

void* View::Window() const
{
  const View* top = this;
  while (top->mSuperview)
    top = top->mSuperview;
  return top->mWindow;
}

void View::AttachToWindow(void* window)
{
  if (!mSuperview)
    mWindow = window;
}
} // namespace auv3
