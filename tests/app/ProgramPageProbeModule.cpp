// A GTK module that the end-to-end tests load into the real program through GTK_MODULES, so
// that they can read what its page shows without a hook in the program itself. It answers
// requests left as files in the folder ONDAVEL_PROBE_DIR, one at a time, in the order of their
// numbers from 1:
//   request-N.js    a script, run in the page of the program's web view
//   answer-N.json   {"value": the script's result as JSON (null when it failed),
//                    "view": [x, y] of the view's top-left corner on the screen,
//                    "windows": [{"title", "type", "mapped", "box": [x, y, w, h]}, ...]}
// Each answer appears whole (written beside it, then renamed).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <string>

namespace
{
constexpr guint kPollMs = 50;

std::string gFolder;
int gNext = 1;
bool gWaiting = false;

WebKitWebView* FindView(GtkWidget* widget)
{
  if (WEBKIT_IS_WEB_VIEW(widget))
    return WEBKIT_WEB_VIEW(widget);
  if (!GTK_IS_CONTAINER(widget))
    return nullptr;
  WebKitWebView* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList* c = children; c && !found; c = c->next)
    found = FindView(GTK_WIDGET(c->data));
  g_list_free(children);
  return found;
}

nlohmann::json Windows(WebKitWebView** view)
{
  nlohmann::json windows = nlohmann::json::array();
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* t = toplevels; t; t = t->next)
  {
    GtkWidget* window = GTK_WIDGET(t->data);
    const bool mapped = gtk_widget_get_mapped(window);
    int x = 0, y = 0;
    if (mapped)
      gdk_window_get_origin(gtk_widget_get_window(window), &x, &y);
    const char* title = gtk_window_get_title(GTK_WINDOW(window));
    windows.push_back(
      {{"title", title ? title : ""},
       {"type", G_OBJECT_TYPE_NAME(window)},
       {"mapped", mapped},
       {"box", {x, y, gtk_widget_get_allocated_width(window), gtk_widget_get_allocated_height(window)}}});
    if (!*view && mapped)
      *view = FindView(window);
  }
  g_list_free(toplevels);
  return windows;
}

void Answer(int number, nlohmann::json value)
{
  WebKitWebView* view = nullptr;
  nlohmann::json answer = {{"value", std::move(value)}, {"windows", Windows(&view)}, {"view", {0, 0}}};
  if (view)
  {
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    int x = 0, y = 0, originX = 0, originY = 0;
    gtk_widget_translate_coordinates(GTK_WIDGET(view), top, 0, 0, &x, &y);
    gdk_window_get_origin(gtk_widget_get_window(top), &originX, &originY);
    answer["view"] = {originX + x, originY + y};
  }
  const std::string path = gFolder + "/answer-" + std::to_string(number) + ".json";
  std::ofstream(path + ".part") << answer.dump();
  std::rename((path + ".part").c_str(), path.c_str());
}

void OnScriptDone(GObject* view, GAsyncResult* result, gpointer number)
{
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  nlohmann::json json;
  if (value)
  {
    char* text = jsc_value_to_json(value, 0);
    json = nlohmann::json::parse(text ? text : "null", nullptr, false);
    g_free(text);
    g_object_unref(value);
  }
  Answer(GPOINTER_TO_INT(number), json.is_discarded() ? nlohmann::json() : json);
  gWaiting = false;
}

gboolean Poll(gpointer)
{
  if (gWaiting)
    return G_SOURCE_CONTINUE;
  const std::string request = gFolder + "/request-" + std::to_string(gNext) + ".js";
  gchar* script = nullptr;
  if (!g_file_get_contents(request.c_str(), &script, nullptr, nullptr))
    return G_SOURCE_CONTINUE;
  const int number = gNext++;
  WebKitWebView* view = nullptr;
  Windows(&view);
  if (view)
  {
    gWaiting = true;
    webkit_web_view_evaluate_javascript(view, script, -1, nullptr, nullptr, nullptr, OnScriptDone,
                                        GINT_TO_POINTER(number));
  }
  else
  {
    Answer(number, nullptr);
  }
  g_free(script);
  return G_SOURCE_CONTINUE;
}
} // namespace

extern "C" G_MODULE_EXPORT void gtk_module_init(gint*, gchar***)
{
  const char* folder = g_getenv("ONDAVEL_PROBE_DIR");
  // The program's children (its web processes among them) start without the probe.
  g_unsetenv("GTK_MODULES");
  if (!folder)
    return;
  gFolder = folder;
  g_timeout_add(kPollMs, Poll, nullptr);
}
