// Loads a page in a real WebKitGTK view inside a GTK window, the engine the program shows
// its page with, and reads measurements back: for each window size given it resizes the
// window, waits until the page sees that viewport, runs the body of an async script function
// and prints the text it returns on a line of its own. The browser tests run it to check the
// page's layout and text in WebKit as they check it in Chromium.
//
// A script may ask for mouse-wheel input instead of returning its result: the text
// "scroll X Y KIND DELTA..." scrolls at page point (X, Y) with one event per DELTA, each a
// wheel notch ("notch", +1 down or -1 up) or a fine smooth scroll ("smooth", in notches), as
// GTK delivers them to the view; the script then runs again at the same size.
//
//   ondavel_page_probe PAGE.html SCRIPT.js WIDTHxHEIGHT...
//
// Exits 0 when every size was measured, 1 on any failure (reported on stderr).
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/EndToEndTimeouts.h"

namespace
{

constexpr guint kTimeoutSeconds = ondavel_e2e::kPageTimeout.count();
constexpr guint kPollMs = 50;
constexpr guint kScrollSettleMs = 800; // longer than the page's wheel gesture lasts
constexpr const char* kScrollRequest = "scroll ";

struct Size
{
  int width = 0;
  int height = 0;
};

struct Probe
{
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  std::string script;
  std::vector<Size> sizes;
  std::size_t next = 0;
  int result = 1;
};

void Fail(Probe& p, const std::string& why)
{
  std::fprintf(stderr, "page probe: %s\n", why.c_str());
  p.result = 1;
  gtk_main_quit();
}

void MeasureNext(Probe& p);
void OnMeasured(GObject* view, GAsyncResult* result, gpointer data);

gboolean RunScript(gpointer data)
{
  Probe& p = *static_cast<Probe*>(data);
  webkit_web_view_call_async_javascript_function(p.view, p.script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                                 OnMeasured, data);
  return G_SOURCE_REMOVE;
}

// Sends the scroll events of a request to the view as GTK would; false when it is malformed.
bool Scroll(Probe& p, const std::string& request)
{
  std::istringstream words(request.substr(std::strlen(kScrollRequest)));
  double x = 0.0;
  double y = 0.0;
  if (!(words >> x >> y))
    return false;
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(p.view));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window)));
  std::string kind;
  double delta = 0.0;
  while (words >> kind >> delta)
  {
    GdkEvent* event = gdk_event_new(GDK_SCROLL);
    event->scroll.window = GDK_WINDOW(g_object_ref(window));
    event->scroll.send_event = TRUE;
    event->scroll.time = GDK_CURRENT_TIME;
    event->scroll.x = x;
    event->scroll.y = y;
    if (kind == "notch")
    {
      event->scroll.direction = delta > 0 ? GDK_SCROLL_DOWN : GDK_SCROLL_UP;
    }
    else
    {
      event->scroll.direction = GDK_SCROLL_SMOOTH;
      event->scroll.delta_y = delta;
    }
    gdk_event_set_device(event, pointer);
    gtk_widget_event(GTK_WIDGET(p.view), event);
    gdk_event_free(event);
  }
  return true;
}

void OnMeasured(GObject* view, GAsyncResult* result, gpointer data)
{
  Probe& p = *static_cast<Probe*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (!value)
  {
    Fail(p, std::string("the script failed: ") + (error ? error->message : "?"));
    g_clear_error(&error);
    return;
  }
  char* text = jsc_value_to_string(value);
  const std::string answer = text ? text : "";
  g_free(text);
  g_object_unref(value);
  if (answer.rfind(kScrollRequest, 0) == 0)
  {
    if (!Scroll(p, answer))
      return Fail(p, "not a scroll request: " + answer);
    g_timeout_add(kScrollSettleMs, RunScript, data);
    return;
  }
  std::printf("%s\n", answer.c_str());
  std::fflush(stdout);
  ++p.next;
  MeasureNext(p);
}

gboolean PollViewport(gpointer data);

void OnViewport(GObject* view, GAsyncResult* result, gpointer data)
{
  Probe& p = *static_cast<Probe*>(data);
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  char* text = value ? jsc_value_to_string(value) : nullptr;
  const Size& want = p.sizes[p.next];
  const std::string expected = std::to_string(want.width) + "x" + std::to_string(want.height);
  const bool ready = text && expected == text;
  g_free(text);
  if (value)
    g_object_unref(value);
  if (!ready)
  {
    g_timeout_add(kPollMs, PollViewport, data);
    return;
  }
  RunScript(data);
}

// The viewport follows a resize only after the next layout of the window.
gboolean PollViewport(gpointer data)
{
  Probe& p = *static_cast<Probe*>(data);
  webkit_web_view_call_async_javascript_function(p.view, "return innerWidth + 'x' + innerHeight;", -1, nullptr, nullptr,
                                                 nullptr, nullptr, OnViewport, data);
  return G_SOURCE_REMOVE;
}

void MeasureNext(Probe& p)
{
  if (p.next == p.sizes.size())
  {
    p.result = 0;
    gtk_main_quit();
    return;
  }
  const Size& size = p.sizes[p.next];
  gtk_widget_set_size_request(GTK_WIDGET(p.view), size.width, size.height);
  gtk_window_resize(GTK_WINDOW(p.window), size.width, size.height);
  g_timeout_add(kPollMs, PollViewport, &p);
}

void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
  if (event == WEBKIT_LOAD_FINISHED)
    MeasureNext(*static_cast<Probe*>(data));
}

gboolean OnTimeout(gpointer data)
{
  Fail(*static_cast<Probe*>(data), "timed out");
  return G_SOURCE_REMOVE;
}

bool ParseSize(const char* text, Size& size)
{
  return std::sscanf(text, "%dx%d", &size.width, &size.height) == 2 && size.width > 0 && size.height > 0;
}

} // namespace

int main(int argc, char** argv)
{
  if (argc < 4)
  {
    std::fprintf(stderr, "usage: %s PAGE.html SCRIPT.js WIDTHxHEIGHT...\n", argv[0]);
    return 2;
  }
  gtk_init(&argc, &argv);
  Probe p;
  std::ifstream scriptFile(argv[2]);
  std::stringstream script;
  script << scriptFile.rdbuf();
  p.script = script.str();
  for (int i = 3; i < argc; ++i)
  {
    Size size;
    if (!ParseSize(argv[i], size))
    {
      std::fprintf(stderr, "not a size: %s\n", argv[i]);
      return 2;
    }
    p.sizes.push_back(size);
  }
  if (p.script.empty())
  {
    std::fprintf(stderr, "no script in %s\n", argv[2]);
    return 2;
  }

  p.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  p.view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  WebKitSettings* settings = webkit_web_view_get_settings(p.view);
  // The page's modules load from file: addresses here, as from the program's own folder.
  webkit_settings_set_allow_file_access_from_file_urls(settings, TRUE);
  gtk_container_add(GTK_CONTAINER(p.window), GTK_WIDGET(p.view));
  gtk_window_set_default_size(GTK_WINDOW(p.window), p.sizes[0].width, p.sizes[0].height);
  g_signal_connect(p.view, "load-changed", G_CALLBACK(OnLoadChanged), &p);
  g_timeout_add_seconds(kTimeoutSeconds, OnTimeout, &p);
  gtk_widget_show_all(p.window);

  GFile* page = g_file_new_for_commandline_arg(argv[1]);
  gchar* uri = g_file_get_uri(page);
  webkit_web_view_load_uri(p.view, uri);
  g_free(uri);
  g_object_unref(page);
  gtk_main();
  gtk_widget_destroy(p.window);
  return p.result;
}
