#include "kit/webview/X11WindowVisibility.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

namespace iplug
{

struct X11WindowVisibility::Watch
{
  Watch(GtkWidget* widget, std::function<void(bool)> onChange)
    : widget(widget)
    , onChange(std::move(onChange))
  {
  }

  GtkWidget* widget;
  std::function<void(bool)> onChange;
  GdkWindow* toplevel = nullptr; // while watched
  // The top-level X window first, then its ancestors up to (not including) the root.
  std::vector<Window> chain;
  bool covered = false;
  bool visible = true;
  guint firstUpdate = 0;

  GdkDisplay* Gdk() const { return gdk_window_get_display(toplevel); }
  Display* X() const { return GDK_WINDOW_XDISPLAY(toplevel); }
  bool InChain(Window window) const { return std::find(chain.begin(), chain.end(), window) != chain.end(); }

  void Start()
  {
    GdkWindow* window = gtk_widget_get_window(gtk_widget_get_toplevel(widget));
    if (toplevel || !window || !GDK_IS_X11_WINDOW(window))
      return;
    toplevel = window;
    gdk_window_set_events(toplevel, static_cast<GdkEventMask>(gdk_window_get_events(toplevel) | GDK_STRUCTURE_MASK |
                                                              GDK_VISIBILITY_NOTIFY_MASK));
    // Events of other programs' windows reach no GdkWindow: only a filter of every event sees them.
    gdk_window_add_filter(nullptr, Filter, this);
    WatchAncestors();
    // The widget is realized while its window maps: a first answer then would change it
    // half-way; it comes once the toolkit is done.
    firstUpdate = g_idle_add(OnFirstUpdate, this);
  }

  void Stop()
  {
    if (!toplevel)
      return;
    gdk_window_remove_filter(nullptr, Filter, this);
    if (firstUpdate)
      g_source_remove(firstUpdate);
    firstUpdate = 0;
    toplevel = nullptr;
    chain.clear();
    covered = false;
  }

  // Asks for the structure events of every window above the top-level one; a window of this
  // process's toolkit keeps the events the toolkit chose, with these added.
  void WatchAncestors()
  {
    chain.assign(1, GDK_WINDOW_XID(toplevel));
    gdk_x11_display_error_trap_push(Gdk());
    for (Window window = chain.front();;)
    {
      Window root = 0;
      Window parent = 0;
      Window* children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(X(), window, &root, &parent, &children, &count))
        break;
      if (children)
        XFree(children);
      if (parent == 0 || parent == root)
        break;
      chain.push_back(parent);
      if (GdkWindow* own = gdk_x11_window_lookup_for_display(Gdk(), parent))
        gdk_window_set_events(own, static_cast<GdkEventMask>(gdk_window_get_events(own) | GDK_STRUCTURE_MASK));
      else if (XWindowAttributes attributes{}; XGetWindowAttributes(X(), parent, &attributes))
        XSelectInput(X(), parent, attributes.your_event_mask | StructureNotifyMask);
      window = parent;
    }
    gdk_x11_display_error_trap_pop_ignored(Gdk());
  }

  void Update()
  {
    XWindowAttributes attributes{};
    gdk_x11_display_error_trap_push(Gdk());
    const bool viewable = XGetWindowAttributes(X(), chain.front(), &attributes) && attributes.map_state == IsViewable;
    gdk_x11_display_error_trap_pop_ignored(Gdk());
    // X reports the covering anew when the window can be seen again.
    if (!viewable)
      covered = false;
    Report(viewable && !covered);
  }

  void Report(bool nowVisible)
  {
    if (nowVisible == visible)
      return;
    visible = nowVisible;
    if (onChange)
      onChange(visible);
  }

  static GdkFilterReturn Filter(GdkXEvent* xevent, GdkEvent*, gpointer data)
  {
    auto* watch = static_cast<Watch*>(data);
    const XEvent* event = static_cast<const XEvent*>(xevent);
    switch (event->type)
    {
      case MapNotify:
      case UnmapNotify:
        if (watch->InChain(event->type == MapNotify ? event->xmap.window : event->xunmap.window))
          watch->Update();
        break;
      case ReparentNotify:
      case DestroyNotify:
        if (watch->InChain(event->type == ReparentNotify ? event->xreparent.window : event->xdestroywindow.window))
        {
          watch->WatchAncestors();
          watch->Update();
        }
        break;
      case VisibilityNotify:
        if (event->xvisibility.window == watch->chain.front())
        {
          watch->covered = event->xvisibility.state == VisibilityFullyObscured;
          watch->Update();
        }
        break;
      default: break;
    }
    return GDK_FILTER_CONTINUE;
  }

  static gboolean OnFirstUpdate(gpointer data)
  {
    auto* watch = static_cast<Watch*>(data);
    watch->firstUpdate = 0;
    watch->Update();
    return G_SOURCE_REMOVE;
  }

  static void OnRealize(GtkWidget*, gpointer data) { static_cast<Watch*>(data)->Start(); }
  static void OnUnrealize(GtkWidget*, gpointer data) { static_cast<Watch*>(data)->Stop(); }
};

X11WindowVisibility::X11WindowVisibility(GtkWidget* widget, std::function<void(bool visible)> onChange)
  : mWatch(std::make_unique<Watch>(widget, std::move(onChange)))
{
  g_signal_connect(widget, "realize", G_CALLBACK(Watch::OnRealize), mWatch.get());
  g_signal_connect(widget, "unrealize", G_CALLBACK(Watch::OnUnrealize), mWatch.get());
  if (gtk_widget_get_realized(widget))
    mWatch->Start();
}

X11WindowVisibility::~X11WindowVisibility()
{
  g_signal_handlers_disconnect_by_data(mWatch->widget, mWatch.get());
  mWatch->Stop();
}

bool X11WindowVisibility::Visible() const { return mWatch->visible; }

} // namespace iplug
