// View: a rectangle in its superview's coordinates, with subviews that follow its size by
// their autoresizing masks. A view is in a window when the top of its tree has been put into
// one (AttachToWindow: the host's window in the plug-in, any token in tests).
//
// ViewBackend: what the platform adds under the views, chosen once at start-up: the native
// view inside an editor view that the editor's web view goes into, and native views that
// follow their view's frame. Without a backend the editor view itself is the web view's
// parent and frames stay in the views.
#pragma once

#include <memory>
#include <vector>

#include "kit/auv3/AUv3Geometry.h"

namespace auv3
{
// Autoresizing: the view's width or height changes by as much as its superview's does.
enum EAutoresizingMask : unsigned
{
  kViewNotSizable = 0,
  kViewWidthSizable = 2,
  kViewHeightSizable = 16,
};

class View : public std::enable_shared_from_this<View>
{
public:
  explicit View(Rect frame = {});
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  Rect Frame() const { return mFrame; }
  // (0, 0) and the frame's size.
  Rect Bounds() const { return {{}, mFrame.size}; }
  // Both resize the subviews by their masks when the size changes.
  virtual void SetFrame(Rect frame);
  virtual void SetFrameSize(Size size);
  void SetFrameOrigin(Point origin);

  unsigned AutoresizingMask() const { return mAutoresizingMask; }
  void SetAutoresizingMask(unsigned mask) { mAutoresizingMask = mask; }

  View* Superview() const { return mSuperview; }
  const std::vector<std::shared_ptr<View>>& Subviews() const { return mSubviews; }
  // Takes the view out of its old superview first.
  void AddSubview(const std::shared_ptr<View>& view);
  void RemoveFromSuperview();

  // The window of the tree's top view, or null.
  void* Window() const;
  bool IsInWindow() const { return Window() != nullptr; }
  // For a view without a superview: its tree is now shown in window (null: in none).
  void AttachToWindow(void* window);

private:
  void ChangeFrame(Rect frame);
  void ResizeSubviews(Size oldSize);

  Rect mFrame;
  unsigned mAutoresizingMask = kViewNotSizable;
  View* mSuperview = nullptr;
  std::vector<std::shared_ptr<View>> mSubviews;
  void* mWindow = nullptr;
};

class ViewBackend
{
public:
  virtual ~ViewBackend() = default;
  // The native view inside editorView (which has a superview by now) that the editor's web
  // view is made in; null when none can be made.
  virtual void* MakeEditorParent(View& editorView) = 0;
  // The editor has closed: the native view made for it goes.
  virtual void ReleaseEditorParent(View& editorView, void* parent) = 0;
  // view's frame has changed (origin or size).
  virtual void FrameChanged(View& view) = 0;
};

// Installs the backend (null: none); called before any view exists.
void SetViewBackend(std::unique_ptr<ViewBackend> backend);
ViewBackend* CurrentViewBackend();
} // namespace auv3
