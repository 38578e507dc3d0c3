// The application stub on GTK 3: the main loop, the key events routed through SWELLAppMain,
// and window pictures drawn off screen.
#include "kit/appstub/SwellApplication.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "kit/swell/SwellBackend.h"
#include "kit/swell/SwellGtk.h"

namespace
{
// How long a capture waits for a web view's snapshot, and how often it looks.
constexpr gint64 kSnapshotTimeoutUs = 5 * G_USEC_PER_SEC;
constexpr gulong kSnapshotPollUs = 2000;

class SwellAppGtk : public SwellAppBackend
{
public:
  bool IsTextView(void* view) override { return view && (GTK_IS_EDITABLE(view) || GTK_IS_TEXT_VIEW(view)); }

  bool IsKeyDown(const void* event) override { return static_cast<const GdkEvent*>(event)->type == GDK_KEY_PRESS; }

  int VirtualKey(const void* event, int* flags) override { return SWELL_MacKeyToWindowsKey(event, flags); }

  void SendKeyDown(void* view, const void* event) override
  {
    gtk_widget_event(GTK_WIDGET(view), const_cast<GdkEvent*>(static_cast<const GdkEvent*>(event)));
  }

  // The window's own content, drawn off screen: GTK draws the window's widgets (the menu bar
  // among them) into an image, and each web view gives its own snapshot of its page. So what
  // covers the window, and where on the screen it stands, never reaches the picture.
  bool CaptureWindowPNG(HWND hwnd, std::vector<unsigned char>* png) override
  {
    GtkWidget* window = SwellGtkWindow(hwnd);
    if (!window || !gtk_widget_get_mapped(window))
      return false;
    const int width = gtk_widget_get_allocated_width(window);
    const int height = gtk_widget_get_allocated_height(window);
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(image);
    gtk_widget_draw(window, cr);
    bool whole = true;
    for (GtkWidget* view : WebViewsIn(window))
    {
      cairo_surface_t* snapshot = Snapshot(WEBKIT_WEB_VIEW(view));
      if (!snapshot)
      {
        whole = false;
        break;
      }
      int x = 0, y = 0;
      gtk_widget_translate_coordinates(view, window, 0, 0, &x, &y);
      cairo_set_source_surface(cr, snapshot, x, y);
      cairo_rectangle(cr, x, y, gtk_widget_get_allocated_width(view), gtk_widget_get_allocated_height(view));
      cairo_fill(cr);
      cairo_surface_destroy(snapshot);
    }
    cairo_destroy(cr);
    png->clear();
    const bool encoded = whole && cairo_surface_write_to_png_stream(image, AppendPNG, png) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(image);
    return encoded;
  }

private:
  static std::vector<GtkWidget*> WebViewsIn(GtkWidget* widget)
  {
    if (WEBKIT_IS_WEB_VIEW(widget))
      return {widget};
    std::vector<GtkWidget*> views;
    if (!GTK_IS_CONTAINER(widget))
      return views;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* c = children; c; c = c->next)
      if (gtk_widget_get_visible(GTK_WIDGET(c->data)))
        for (GtkWidget* view : WebViewsIn(GTK_WIDGET(c->data)))
          views.push_back(view);
    g_list_free(children);
    return views;
  }

  // A snapshot on its way; the one who comes last (the answer, or the wait that gave up)
  // frees it.
  struct PendingSnapshot
  {
    cairo_surface_t* surface = nullptr;
    bool answered = false;
    bool abandoned = false;
  };

  static void OnSnapshot(GObject* view, GAsyncResult* result, gpointer data)
  {
    auto* pending = static_cast<PendingSnapshot*>(data);
    cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
    if (pending->abandoned)
    {
      if (surface)
        cairo_surface_destroy(surface);
      delete pending;
      return;
    }
    pending->surface = surface;
    pending->answered = true;
  }

  // The page as the view shows it, rendered by the web process; null when it does not come
  // within kSnapshotTimeoutUs. The main loop runs meanwhile, as in a modal dialog.
  static cairo_surface_t* Snapshot(WebKitWebView* view)
  {
    auto* pending = new PendingSnapshot;
    GCancellable* cancel = g_cancellable_new();
    webkit_web_view_get_snapshot(view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, cancel, OnSnapshot,
                                 pending);
    const gint64 end = g_get_monotonic_time() + kSnapshotTimeoutUs;
    while (!pending->answered && g_get_monotonic_time() < end)
      if (!g_main_context_iteration(nullptr, FALSE))
        g_usleep(kSnapshotPollUs);
    cairo_surface_t* surface = pending->surface;
    if (pending->answered)
    {
      delete pending;
    }
    else
    {
      pending->abandoned = true;
      g_cancellable_cancel(cancel);
    }
    g_object_unref(cancel);
    return surface;
  }

  static cairo_status_t AppendPNG(void* closure, const unsigned char* data, unsigned int length)
  {
    auto* png = static_cast<std::vector<unsigned char>*>(closure);
    png->insert(png->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
  }
};

// Key events pass through the program first, as the desktop's application object would let
// it, unless a modal window (a dialog or a message box) holds the input.
void OnEvent(GdkEvent* event, gpointer)
{
  if ((event->type == GDK_KEY_PRESS || event->type == GDK_KEY_RELEASE) && !gtk_grab_get_current())
  {
    GtkWidget* target = gtk_get_event_widget(event);
    GtkWidget* top = target ? gtk_widget_get_toplevel(target) : nullptr;
    GtkWidget* focus = top && GTK_IS_WINDOW(top) ? gtk_window_get_focus(GTK_WINDOW(top)) : nullptr;
    if (!top || focus)
    {
      SwellAppKeyMessage message{focus};
      if (SWELLAppMain(kSwellAppMsgKey, reinterpret_cast<INT_PTR>(&message), reinterpret_cast<INT_PTR>(event)))
        return;
    }
  }
  gtk_main_do_event(event);
}

gboolean OnLaunched(gpointer)
{
  SWELLAppMain(kSwellAppMsgLaunched, 0, 0);
  return G_SOURCE_REMOVE;
}

bool gTerminating = false;

// A termination signal ends every loop, the nested ones of modal windows first, so that the
// program ends as after Quit (the terminate message closes the main window, which keeps the
// state). Dialogs the toolkit runs itself (message boxes, file panels) are answered as closed.
// SIGHUP, which comes when the terminal the program was started from closes, counts as one.
gboolean OnTerminateSignal(gpointer)
{
  gTerminating = true;
  SwellEndModalLoops();
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next)
    if (GTK_IS_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
      gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_DELETE_EVENT);
  g_list_free(windows);
  if (gtk_main_level() > 0)
    gtk_main_quit();
  return G_SOURCE_CONTINUE;
}

// SIGQUIT (Ctrl+\ in the terminal) ends the program as SIGTERM does, so that nothing the user
// set is lost. Pressed again before the program has ended (a program that hangs), it does what
// it does elsewhere: the process ends with a core dump. GLib has no source for SIGQUIT, so the
// handler hands it to the main loop through a pipe.
int gQuitPipe[2] = {-1, -1};
volatile sig_atomic_t gQuitRequested = 0;

void OnQuitSignal(int)
{
  if (gQuitRequested)
  {
    // Delivered, with its default action, once this handler returns.
    signal(SIGQUIT, SIG_DFL);
    raise(SIGQUIT);
    return;
  }
  gQuitRequested = 1;
  const char byte = 0;
  [[maybe_unused]] const ssize_t written = write(gQuitPipe[1], &byte, 1);
}

gboolean OnQuitRequested(gint fd, GIOCondition, gpointer)
{
  char bytes[16];
  while (read(fd, bytes, sizeof bytes) > 0)
  {
  }
  return OnTerminateSignal(nullptr);
}

// The main loop's watch of SIGQUIT; 0 when no pipe can be made (the signal then keeps its
// default action).
guint WatchQuitSignal()
{
  if (gQuitPipe[0] < 0)
  {
    if (pipe2(gQuitPipe, O_CLOEXEC | O_NONBLOCK) != 0)
      return 0;
    struct sigaction action
    {
    };
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGQUIT, &action, nullptr);
  }
  gQuitRequested = 0;
  return g_unix_fd_add(gQuitPipe[0], G_IO_IN, OnQuitRequested, nullptr);
}
} // namespace

std::unique_ptr<SwellAppBackend> SwellAppMakeGtkBackend() { return std::make_unique<SwellAppGtk>(); }

void SwellAppInstallGtk()
{
  SwellSetBackend(SwellMakeGtkBackend());
  SwellAppSetBackend(SwellAppMakeGtkBackend());
}

int SWELLApplicationMain(int argc, char** argv, const SWELL_MenuGen_Entry* mainMenu, int mainMenuRows)
{
  if (!gtk_init_check(&argc, &argv))
  {
    std::fprintf(stderr, "%s: cannot open the display\n", argc > 0 ? argv[0] : "application");
    return 1;
  }
  gTerminating = false;
  SwellGtkAddStyle();
  SwellAppCreateMainMenu(mainMenu, mainMenuRows);
  gdk_event_handler_set(OnEvent, nullptr, nullptr);
  const guint watches[] = {g_unix_signal_add(SIGINT, OnTerminateSignal, nullptr),
                           g_unix_signal_add(SIGTERM, OnTerminateSignal, nullptr),
                           g_unix_signal_add(SIGHUP, OnTerminateSignal, nullptr), WatchQuitSignal()};

  SWELLAppMain(kSwellAppMsgLoad, 0, 0);
  // A signal during loading (a message box shown there) ends the program before it launches.
  if (!gTerminating)
  {
    g_idle_add(OnLaunched, nullptr);
    gtk_main();
  }
  SWELLAppMain(kSwellAppMsgTerminate, 0, 0);
  for (const guint watch : watches)
    if (watch)
      g_source_remove(watch);

  SwellAppSetBackend(nullptr);
  SwellSetBackend(nullptr);
  return 0;
}
