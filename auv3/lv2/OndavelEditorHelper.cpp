// The editor helper of the plug-in build. The host's process must never load GTK 3 or
// WebKit (some hosts link GTK 2, and the two cannot live in one process), so the page runs
// here: a GTK window holding the WebKitGTK view, served over the socket the instrument hands
// down as descriptor 3. With --parent XID the window is put into that X window (the
// plug-in's container) and takes the keyboard focus when clicked; --min-size and --max-size
// WIDTHxHEIGHT are the sizes its window may take (the view asks for none of its own, so the
// host can shrink the editor to the smallest). File panels the instrument asks for are shown
// without waiting for them, so the helper keeps answering the instrument (and showing the page)
// while one is open. The helper exits when the instrument closes the socket.
#include "kit/cocoa/GtkPanels.h"
#include "kit/cocoa/RemotePanels.h"
#include "kit/webview/RemoteWebViewProtocol.h"
#include "kit/webview/RemoteWebViewServer.h"
#include "kit/webview/WebKitGtkWebViewBackend.h"

#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace
{

struct Helper
{
  iplug::RemoteWebViewServer* server = nullptr;
  bool pumpQueued = false;
};

gboolean PumpServer(Helper& helper)
{
  helper.pumpQueued = false;
  if (helper.server->Pump())
    return G_SOURCE_CONTINUE;
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

gboolean OnSocketReady(gint, GIOCondition, gpointer data) { return PumpServer(*static_cast<Helper*>(data)); }

gboolean OnWakeUp(gpointer data)
{
  PumpServer(*static_cast<Helper*>(data));
  return G_SOURCE_REMOVE;
}

// An embedded window gets no focus from a window manager: a click gives it the keyboard.
GdkFilterReturn FocusOnClick(GdkXEvent* xevent, GdkEvent*, gpointer data)
{
  const XEvent* event = static_cast<const XEvent*>(xevent);
  if (event->type == ButtonPress)
  {
    GdkWindow* window = static_cast<GdkWindow*>(data);
    GdkDisplay* display = gdk_window_get_display(window);
    gdk_x11_display_error_trap_push(display);
    XSetInputFocus(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(window), RevertToParent, event->xbutton.time);
    gdk_x11_display_error_trap_pop_ignored(display);
  }
  return GDK_FILTER_CONTINUE;
}

// Puts the realised window into the X window parent; false when the display refuses.
bool Embed(GtkWidget* window, unsigned long parent)
{
  gtk_widget_realize(window);
  GdkWindow* own = gtk_widget_get_window(window);
  GdkDisplay* display = gdk_window_get_display(own);
  gdk_x11_display_error_trap_push(display);
  XReparentWindow(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(own), parent, 0, 0);
  if (gdk_x11_display_error_trap_pop(display) != 0)
    return false;
  gdk_window_add_filter(nullptr, FocusOnClick, own);
  return true;
}

// The size in a WIDTHxHEIGHT argument, when it is one.
bool ParseSize(const char* text, int& width, int& height)
{
  char end = 0;
  return std::sscanf(text, "%dx%d%c", &width, &height, &end) == 2 && width > 0 && height > 0;
}

bool IsSocket(int fd)
{
  struct stat info;
  return fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

} // namespace

int main(int argc, char** argv)
{
  unsigned long parent = 0;
  GdkGeometry limits{};
  int hints = 0;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--parent") == 0)
      parent = std::strtoul(argv[++i], nullptr, 0);
    else if (std::strcmp(argv[i], "--min-size") == 0 && ParseSize(argv[++i], limits.min_width, limits.min_height))
      hints |= GDK_HINT_MIN_SIZE;
    else if (std::strcmp(argv[i], "--max-size") == 0 && ParseSize(argv[++i], limits.max_width, limits.max_height))
      hints |= GDK_HINT_MAX_SIZE;
  if (!IsSocket(iplug::remote::kHelperSocketFd))
  {
    std::fprintf(stderr, "ondavel-editor: started without the instrument's socket\n");
    return 2;
  }
  // The plug-in's container is an X window, so the helper must draw on X as well; core input
  // events let the focus filter see the clicks (with XInput 2 they arrive as generic events).
  gdk_set_allowed_backends("x11");
  gdk_disable_multidevice();
  if (!gtk_init_check(&argc, &argv))
  {
    std::fprintf(stderr, "ondavel-editor: no display\n");
    return 1;
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (parent != 0)
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  if (hints != 0)
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &limits, static_cast<GdkWindowHints>(hints));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  // The view takes the size it is given inside a layout, which asks the window for none: the
  // window's own size and limits decide.
  GtkWidget* layout = gtk_layout_new(nullptr, nullptr);
  gtk_container_add(GTK_CONTAINER(window), layout);

  iplug::RemoteWebViewServer server(iplug::remote::kHelperSocketFd, iplug::MakeWebKitGtkWebViewBackendFactory(),
                                    layout);
  // Panels show without a nested main loop, so the socket keeps being served while one is open.
  const std::unique_ptr<cocoa::PanelBackend> panels = cocoa::MakeGtkPanelBackend();
  cocoa::RemotePanelServer panelServer(server, *panels);
  Helper helper{&server};
  server.SetRequestHandler(
    [&panelServer](uint8_t type, const std::string& payload) { panelServer.Serve(type, payload); });
  server.SetBoundsHandler([window](int width, int height) {
    gtk_window_resize(GTK_WINDOW(window), std::max(width, 1), std::max(height, 1));
  });
  server.SetWakeUpHandler([&helper] {
    if (!helper.pumpQueued)
      g_idle_add(OnWakeUp, &helper);
    helper.pumpQueued = true;
  });
  g_unix_fd_add(server.Fd(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), OnSocketReady, &helper);

  if (parent != 0 && !Embed(window, parent))
  {
    std::fprintf(stderr, "ondavel-editor: cannot enter window 0x%lx\n", parent);
    return 1;
  }
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
