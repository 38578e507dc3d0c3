// The GTK 3 backend of the window layer: the windows themselves (a GtkWindow with a GtkLayout
// client area and the menu bar above it), their events, geometry and size limits, modal loops,
// message boxes, timers and the screen. The controls, the menu bar's items and the keys live in
// SwellGtkControls.cpp, SwellGtkMenu.cpp and SwellGtkKeys.cpp.
#include "kit/swell/SwellGtk.h"

#include <algorithm>

#include "kit/swell/SwellBackend.h"
#include "kit/swell/SwellGtkParts.h"

namespace
{
// Sizes at or above this are "no limit" and give the window no maximum.
constexpr int kLargestWindowSize = 65535;

struct WindowData
{
  GtkWidget* window = nullptr;
  GtkWidget* box = nullptr;
  GtkWidget* menubar = nullptr;
  GtkWidget* layout = nullptr;
  GtkAccelGroup* accel = nullptr;
  GMainLoop* modalLoop = nullptr;
  guint sizeIdle = 0; // pending report of the client area's new size
  int sizeType = SIZE_RESTORED;
};

struct TimerSource
{
  HWND hwnd;
  UINT_PTR id;
};

WindowData* Data(HWND w) { return static_cast<WindowData*>(w->mNative); }

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer hwnd)
{
  SwellOnCloseRequested(static_cast<HWND>(hwnd));
  return TRUE; // the procedure decides whether the window goes
}

gboolean ReportSize(gpointer hwnd)
{
  HWND w = static_cast<HWND>(hwnd);
  WindowData* d = Data(w);
  d->sizeIdle = 0;
  SwellOnClientResized(w, gtk_widget_get_allocated_width(d->layout), gtk_widget_get_allocated_height(d->layout),
                       d->sizeType);
  return G_SOURCE_REMOVE;
}

// The procedure hears of a new size after GTK has finished laying the window out, so that
// what it does about it (resize a view) does not run inside the allocation.
void ScheduleSizeReport(HWND w)
{
  WindowData* d = Data(w);
  if (!d->sizeIdle)
    d->sizeIdle = g_idle_add(ReportSize, w);
}

void OnLayoutAllocate(GtkWidget*, GdkRectangle*, gpointer hwnd) { ScheduleSizeReport(static_cast<HWND>(hwnd)); }

gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer hwnd)
{
  HWND w = static_cast<HWND>(hwnd);
  const GdkWindowState s = event->new_window_state;
  Data(w)->sizeType = (s & GDK_WINDOW_STATE_ICONIFIED)   ? SIZE_MINIMIZED
                      : (s & GDK_WINDOW_STATE_MAXIMIZED) ? SIZE_MAXIMIZED
                                                         : SIZE_RESTORED;
  ScheduleSizeReport(w);
  return FALSE;
}

gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure* event, gpointer hwnd)
{
  GdkRectangle frame;
  gdk_window_get_frame_extents(gtk_widget_get_window(widget), &frame);
  SwellOnFrameChanged(static_cast<HWND>(hwnd), frame.x, frame.y, frame.width - event->width,
                      frame.height - event->height);
  return FALSE;
}

// Runs after the focused widget had the key: what it left alone becomes a dialog command.
gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer hwnd)
{
  if (event->state & gtk_accelerator_get_default_mod_mask())
    return FALSE;
  int vk = 0;
  if (event->keyval == GDK_KEY_Escape)
    vk = VK_ESCAPE;
  else if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter)
    vk = VK_RETURN;
  if (!vk)
    return FALSE;
  SwellOnKey(static_cast<HWND>(hwnd), vk);
  return TRUE;
}

gboolean OnTimer(gpointer data)
{
  const auto* t = static_cast<TimerSource*>(data);
  SwellOnTimer(t->hwnd, t->id);
  return G_SOURCE_CONTINUE;
}

void FreeTimer(gpointer data) { delete static_cast<TimerSource*>(data); }

class SwellGtk : public SwellBackend
{
public:
  void CreateWindow(HWND w) override
  {
    auto* d = new WindowData;
    w->mNative = d;
    d->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(d->window), w->mText.c_str());
    gtk_window_set_resizable(GTK_WINDOW(d->window), (w->mWindowFlags & SWELL_DLG_WS_RESIZABLE) != 0);
    if (w->mParent && w->mParent->mNative)
    {
      gtk_window_set_transient_for(GTK_WINDOW(d->window), GTK_WINDOW(Data(w->mParent)->window));
      gtk_window_set_position(GTK_WINDOW(d->window), GTK_WIN_POS_CENTER_ON_PARENT);
    }
    gtk_window_set_modal(GTK_WINDOW(d->window), w->mModal);
    d->accel = gtk_accel_group_new();
    gtk_window_add_accel_group(GTK_WINDOW(d->window), d->accel);
    d->box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    d->layout = gtk_layout_new(nullptr, nullptr);
    SwellGtkStyleClientArea(d->layout);
    gtk_box_pack_end(GTK_BOX(d->box), d->layout, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(d->window), d->box);
    gtk_window_set_default_size(GTK_WINDOW(d->window), w->mClientW, w->mClientH);
    g_signal_connect(d->window, "delete-event", G_CALLBACK(OnDelete), w);
    g_signal_connect(d->window, "window-state-event", G_CALLBACK(OnWindowState), w);
    g_signal_connect(d->window, "configure-event", G_CALLBACK(OnConfigure), w);
    g_signal_connect_after(d->window, "key-press-event", G_CALLBACK(OnKey), w);
    g_signal_connect(d->layout, "size-allocate", G_CALLBACK(OnLayoutAllocate), w);
    gtk_widget_show_all(d->box);
  }

  void CreateControl(HWND c) override { SwellGtkCreateControl(c, Data(c->mParent)->layout); }

  void DestroyNative(HWND w) override
  {
    if (!w->mNative)
      return;
    if (w->mKind != SwellKind::Dialog)
      SwellGtkDestroyControl(w);
    else
    {
      WindowData* d = Data(w);
      if (d->sizeIdle)
        g_source_remove(d->sizeIdle);
      if (d->modalLoop)
        g_main_loop_quit(d->modalLoop);
      g_signal_handlers_disconnect_by_data(d->window, w);
      g_signal_handlers_disconnect_by_data(d->layout, w);
      gtk_widget_destroy(d->window);
      g_object_unref(d->accel);
      delete d;
    }
    w->mNative = nullptr;
  }

  void ApplyGeometry(HWND w) override
  {
    WindowData* d = Data(w);
    if (w->mPlaced)
      gtk_window_move(GTK_WINDOW(d->window), w->mX, w->mY);
    gtk_window_resize(GTK_WINDOW(d->window), std::max(1, w->mClientW), std::max(1, w->mClientH + w->mMenuBarH));
  }

  // The limits bound the client area; GTK's hints bound the window's content, which also
  // holds the menu bar.
  void ApplySizeLimits(HWND w) override
  {
    GdkGeometry g{};
    int mask = GDK_HINT_MIN_SIZE;
    g.min_width = std::max(1, w->mLimits.ptMinTrackSize.x);
    g.min_height = std::max(1, w->mLimits.ptMinTrackSize.y + w->mMenuBarH);
    if (w->mLimits.ptMaxTrackSize.x < kLargestWindowSize && w->mLimits.ptMaxTrackSize.y < kLargestWindowSize)
    {
      mask |= GDK_HINT_MAX_SIZE;
      g.max_width = std::max(g.min_width, w->mLimits.ptMaxTrackSize.x);
      g.max_height = std::max(g.min_height, w->mLimits.ptMaxTrackSize.y + w->mMenuBarH);
    }
    gtk_window_set_geometry_hints(GTK_WINDOW(Data(w)->window), nullptr, &g, static_cast<GdkWindowHints>(mask));
  }

  void Show(HWND w, bool visible) override
  {
    GtkWidget* window = Data(w)->window;
    if (visible)
      gtk_window_present(GTK_WINDOW(window));
    else
      gtk_widget_hide(window);
  }

  int SetMenuBar(HWND w, HMENU menu) override
  {
    WindowData* d = Data(w);
    if (d->menubar)
      gtk_widget_destroy(d->menubar);
    d->menubar = nullptr;
    if (!menu)
      return 0;
    d->menubar = SwellGtkBuildMenu(w, menu, d->accel, gtk_menu_bar_new());
    gtk_box_pack_start(GTK_BOX(d->box), d->menubar, FALSE, FALSE, 0);
    gtk_widget_show_all(d->menubar);
    int minimum = 0, natural = 0;
    gtk_widget_get_preferred_height(d->menubar, &minimum, &natural);
    return natural;
  }

  void ComboChanged(HWND c) override { SwellGtkFillCombo(c); }

  void RunModal(HWND w) override
  {
    const uint64_t serial = w->mSerial;
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    Data(w)->modalLoop = loop;
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    if (SwellWindowAlive(w, serial))
      Data(w)->modalLoop = nullptr;
  }

  void EndModal(HWND w) override
  {
    if (WindowData* d = Data(w); d && d->modalLoop)
      g_main_loop_quit(d->modalLoop);
  }

  int MessageBox(HWND parent, const char* text, const char* caption, UINT type) override
  {
    const bool yesNo = (type & MB_TYPEMASK) == MB_YESNO;
    GtkWindow* owner = parent && parent->mNative ? GTK_WINDOW(Data(parent)->window) : nullptr;
    GtkWidget* box = gtk_message_dialog_new(owner, GTK_DIALOG_MODAL, yesNo ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                                            yesNo ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK, "%s", text);
    gtk_window_set_title(GTK_WINDOW(box), caption);
    const int response = gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    if (response == GTK_RESPONSE_YES)
      return IDYES;
    if (yesNo)
      return IDNO; // No, or the box closed without an answer
    return IDOK;
  }

  uint64_t StartTimer(HWND w, UINT_PTR id, UINT ms) override
  {
    return g_timeout_add_full(G_PRIORITY_DEFAULT, ms, OnTimer, new TimerSource{w, id}, FreeTimer);
  }

  void StopTimer(uint64_t token) override { g_source_remove(static_cast<guint>(token)); }

  bool ScreenSize(int* width, int* height) override
  {
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
      return false;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor)
      monitor = gdk_display_get_monitor(display, 0);
    if (!monitor)
      return false;
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    *width = area.width;
    *height = area.height;
    return true;
  }

  void PostQuit() override
  {
    if (gtk_main_level() > 0)
      gtk_main_quit();
    else if (GApplication* app = g_application_get_default())
      g_application_quit(app);
  }
};
} // namespace

std::unique_ptr<SwellBackend> SwellMakeGtkBackend() { return std::make_unique<SwellGtk>(); }

void SwellGtkInstall()
{
  SwellGtkAddStyle();
  SwellSetBackend(SwellMakeGtkBackend());
}

GtkWidget* SwellGtkWindow(HWND hwnd)
{
  HWND w = SwellFindWindow(hwnd);
  return w && w->mKind == SwellKind::Dialog && w->mNative && dynamic_cast<SwellGtk*>(SwellGetBackend())
           ? Data(w)->window
           : nullptr;
}

GtkWidget* SwellGtkClientArea(HWND hwnd) { return SwellGtkWindow(hwnd) ? Data(hwnd)->layout : nullptr; }
