// The application stub on GTK 3: the main loop, the key events routed through SWELLAppMain,
// and window pictures read from the X server.
#include "kit/appstub/SwellApplication.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>

#include "kit/swell/SwellBackend.h"
#include "kit/swell/SwellGtk.h"

namespace
{
class SwellAppGtk : public SwellAppBackend
{
public:
  bool IsTextView(void* view) override
  {
    return view && (GTK_IS_EDITABLE(view) || GTK_IS_TEXT_VIEW(view));
  }

  bool IsKeyDown(const void* event) override
  {
    return static_cast<const GdkEvent*>(event)->type == GDK_KEY_PRESS;
  }

  int VirtualKey(const void* event, int* flags) override { return SWELL_MacKeyToWindowsKey(event, flags); }

  void SendKeyDown(void* view, const void* event) override
  {
    gtk_widget_event(GTK_WIDGET(view), const_cast<GdkEvent*>(static_cast<const GdkEvent*>(event)));
  }

  bool CaptureWindowPNG(HWND hwnd, std::vector<unsigned char>* png) override
  {
    GtkWidget* window = SwellGtkWindow(hwnd);
    GdkWindow* gdkWindow = window && gtk_widget_get_visible(window) ? gtk_widget_get_window(window) : nullptr;
    if (!gdkWindow)
      return false;
    gdk_display_sync(gdk_window_get_display(gdkWindow));
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gdkWindow, 0, 0, gdk_window_get_width(gdkWindow),
                                                   gdk_window_get_height(gdkWindow));
    if (!pixbuf)
      return false;
    gchar* buffer = nullptr;
    gsize size = 0;
    const bool encoded = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr);
    g_object_unref(pixbuf);
    if (encoded)
      png->assign(buffer, buffer + size);
    g_free(buffer);
    return encoded;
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
} // namespace

int SWELLApplicationMain(int argc, char** argv, const SWELL_MenuGen_Entry* mainMenu, int mainMenuRows)
{
  if (!gtk_init_check(&argc, &argv))
  {
    std::fprintf(stderr, "%s: cannot open the display\n", argc > 0 ? argv[0] : "application");
    return 1;
  }
  gTerminating = false;
  SwellGtkInstall();
  SwellAppSetBackend(std::make_unique<SwellAppGtk>());
  SwellAppCreateMainMenu(mainMenu, mainMenuRows);
  gdk_event_handler_set(OnEvent, nullptr, nullptr);
  g_unix_signal_add(SIGINT, OnTerminateSignal, nullptr);
  g_unix_signal_add(SIGTERM, OnTerminateSignal, nullptr);

  SWELLAppMain(kSwellAppMsgLoad, 0, 0);
  // A signal during loading (a message box shown there) ends the program before it launches.
  if (!gTerminating)
  {
    g_idle_add(OnLaunched, nullptr);
    gtk_main();
  }
  SWELLAppMain(kSwellAppMsgTerminate, 0, 0);

  SwellAppSetBackend(nullptr);
  SwellSetBackend(nullptr);
  return 0;
}
