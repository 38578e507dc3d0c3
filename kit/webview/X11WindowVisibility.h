// Whether the X window that holds a GTK widget can be seen on the screen. GTK learns only of
// its own window's changes, but a window can be hidden from above: a window manager that
// minimises it unmaps its frame, a plug-in host that hides its editor unmaps its own window,
// and the editor helper's window sits inside windows of the host's process. So the widget's
// top-level X window and every X window above it are watched (map, unmap, reparent, destroy,
// on windows of other programs too), and the X server's reports of the top-level window being
// fully covered by others (which it makes only where nothing composites the screen). The
// window can be seen while it and all its ancestors are mapped and it is not fully covered.
// Main thread (GTK's) only.
#pragma once

#include <functional>
#include <memory>

typedef struct _GtkWidget GtkWidget;

namespace iplug
{

class X11WindowVisibility
{
public:
  // Watches while widget is realized (from the start when it is already); onChange gets each
  // new answer of Visible(). Watches nothing on a display that is not X11.
  X11WindowVisibility(GtkWidget* widget, std::function<void(bool visible)> onChange);
  ~X11WindowVisibility();
  X11WindowVisibility(const X11WindowVisibility&) = delete;
  X11WindowVisibility& operator=(const X11WindowVisibility&) = delete;

  // True until the window is found hidden; it keeps the last answer while nothing is watched.
  bool Visible() const;

private:
  struct Watch;
  std::unique_ptr<Watch> mWatch;
};

} // namespace iplug
