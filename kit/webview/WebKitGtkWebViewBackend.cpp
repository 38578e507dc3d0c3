#include "kit/webview/WebKitGtkWebViewBackend.h"

#include "kit/webview/ScriptCall.h"
#include "kit/webview/WebViewRules.h"
#include "kit/webview/X11WindowVisibility.h"

#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <variant>
#include <vector>

namespace iplug
{
namespace
{

// Random bits in the bridge's token; enough that a frame cannot guess it.
constexpr int kTokenWords = 4;

std::string MakeToken()
{
  std::random_device source;
  std::string token;
  for (int i = 0; i < kTokenWords; ++i)
  {
    char word[9];
    std::snprintf(word, sizeof word, "%08x", static_cast<unsigned>(source()));
    token += word;
  }
  return token;
}

// Set in every page the view shows where it paints without a GPU.
constexpr const char* kSoftwarePaintingFlag = "window.kitSoftwarePainting";

// The page's folder is served under its own scheme rather than as file: addresses, so that
// the page may read its folder (scripts, modules, styles) and nothing else on the disk.
constexpr const char* kPageScheme = "kit-page";
constexpr const char* kPageRoot = "kit-page://page";

// One reference to a GObject, dropped with its holder.
struct GObjectUnref
{
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectRef = std::unique_ptr<T, GObjectUnref>;

// The folder the scheme serves; one per process, as every view shows the same page.
std::string& PageFolder()
{
  static std::string folder;
  return folder;
}

void ServePageFile(WebKitURISchemeRequest* request, gpointer)
{
  const char* rawPath = webkit_uri_scheme_request_get_path(request);
  const std::optional<std::string> relative = PathFromFileURI(std::string("file://") + (rawPath ? rawPath : ""));
  char resolved[PATH_MAX];
  const std::string& folder = PageFolder();
  const bool inside =
    relative && !folder.empty() && realpath((folder + *relative).c_str(), resolved) && IsInsideFolder(resolved, folder);
  gchar* contents = nullptr; // handed to the stream, which frees it
  gsize length = 0;
  if (!inside || !g_file_get_contents(resolved, &contents, &length, nullptr))
  {
    g_autoptr(GError) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not in the page's folder");
    webkit_uri_scheme_request_finish_error(request, error);
    return;
  }
  g_autofree gchar* type = g_content_type_guess(resolved, reinterpret_cast<const guchar*>(contents), length, nullptr);
  g_autofree gchar* mime = g_content_type_get_mime_type(type);
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_data(contents, static_cast<gssize>(length), g_free);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(length), mime);
}

void RegisterPageScheme(WebKitWebContext* context)
{
  static std::once_flag once;
  std::call_once(once, [context] {
    webkit_web_context_register_uri_scheme(context, kPageScheme, ServePageFile, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kPageScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kPageScheme);
  });
}

// The page's addresses as the kit knows them: files in the page's folder.
std::string ToFileAddress(const char* uri)
{
  const std::string text = uri ? uri : "";
  const std::string root = std::string(kPageRoot) + "/";
  if (text.compare(0, root.size(), root) != 0 || PageFolder().empty())
    return text;
  return FileURIFromPath(PageFolder()) + text.substr(root.size() - 1);
}

std::string PathOfFileURI(const char* uri)
{
  if (!uri)
    return {};
  g_autofree gchar* path = g_filename_from_uri(uri, nullptr, nullptr);
  return path ? path : "";
}

// Whether the machine has a GPU that renders: a render node in /dev/dri.
bool HasRenderNode()
{
  g_autoptr(GDir) devices = g_dir_open("/dev/dri", 0, nullptr);
  if (!devices)
    return false;
  while (const gchar* name = g_dir_read_name(devices))
    if (g_str_has_prefix(name, "renderD"))
      return true;
  return false;
}

class WebKitGtkWebViewBackend final : public WebViewBackend
{
public:
  WebKitGtkWebViewBackend(GtkContainer* parent, WebViewBackendClient& client)
    : mClient(client)
    , mContent(webkit_user_content_manager_new())
    , mView(WEBKIT_WEB_VIEW(
        g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", mContent.get(), nullptr))))
  {
    RegisterPageScheme(webkit_web_view_get_context(mView.get()));
    // Without a GPU, WebKit would composite the page's layers through a software GL, which
    // costs several cores for the animated page; drawing it without compositing costs less
    // than one, at about the same frame rate. Every frame is then painted on the CPU, pixel by
    // pixel, so the page is told, to animate at a rate the machine can pay for.
    if (!HasRenderNode())
    {
      webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(mView.get()),
                                                       WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
      AddDocumentStartScript(std::string(kSoftwarePaintingFlag) + " = true;");
    }
    g_signal_connect(mView.get(), "load-changed", G_CALLBACK(OnLoadChanged), this);
    g_signal_connect(mView.get(), "load-failed", G_CALLBACK(OnLoadFailed), this);
    g_signal_connect(mView.get(), "decide-policy", G_CALLBACK(OnDecidePolicy), this);
    mDownloadHandler = g_signal_connect(webkit_web_view_get_context(mView.get()), "download-started",
                                        G_CALLBACK(OnDownloadStarted), this);
    if (parent)
      gtk_container_add(parent, GTK_WIDGET(mView.get()));
    gtk_widget_show(GTK_WIDGET(mView.get()));
    // A view that cannot be seen is unmapped: WebKit then tells its page that it is hidden,
    // which stops the page's animation frames, and paints nothing.
    mVisibility = std::make_unique<X11WindowVisibility>(GTK_WIDGET(mView.get()), [this](bool visible) {
      gtk_widget_set_child_visible(GTK_WIDGET(mView.get()), visible);
      mClient.OnBackendVisibilityChanged(visible);
    });
  }

  ~WebKitGtkWebViewBackend() override
  {
    mVisibility.reset();
    g_signal_handler_disconnect(webkit_web_view_get_context(mView.get()), mDownloadHandler);
    g_signal_handlers_disconnect_by_data(mView.get(), this);
    g_signal_handlers_disconnect_by_data(mContent.get(), this);
    for (const GObjectRef<WebKitDownload>& download : mDownloads)
      g_signal_handlers_disconnect_by_data(download.get(), this);
    mDownloads.clear();
    gtk_widget_destroy(GTK_WIDGET(mView.get()));
  }

  void LoadFile(const std::string& path, const std::string& readAccessFolder) override
  {
    if (!IsInsideFolder(path, readAccessFolder))
      return;
    PageFolder() = readAccessFolder;
    const std::string relative = FileURIFromPath(path.substr(readAccessFolder.size()));
    webkit_web_view_load_uri(mView.get(), (kPageRoot + relative.substr(std::string("file://").size())).c_str());
  }

  void LoadHTML(const std::string& html) override { webkit_web_view_load_html(mView.get(), html.c_str(), nullptr); }

  // WebKit frees what it keeps of an evaluated script, its source text among it, only at a
  // full garbage collection, which the page's own small heap seldom needs: the display calls,
  // up to 17 KB of text each and fifty or more a second, grew the web process by about a
  // megabyte a second, to over a gigabyte before a collection. A call with literal arguments
  // runs as a call of its function with these values instead: its text is the same every
  // time, and the values are the page's own strings and numbers, which its collector counts.
  void EvaluateScript(const std::string& script) override
  {
    if (const std::optional<ScriptCall> call = ParseScriptCall(script); call && CallFunction(*call))
      return;
    webkit_web_view_evaluate_javascript(mView.get(), script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
  }

  void InstallMessageBridge(const std::string& functionName, const std::string& handlerName) override
  {
    mToken = MakeToken();
    const std::string signal = "script-message-received::" + handlerName;
    g_signal_connect(mContent.get(), signal.c_str(), G_CALLBACK(OnScriptMessage), this);
    webkit_user_content_manager_register_script_message_handler(mContent.get(), handlerName.c_str());
    const std::string source = "(function () {\n"
                               "  var handler = window.webkit.messageHandlers[" +
                               nlohmann::json(handlerName).dump() +
                               "];\n"
                               "  var token = " +
                               nlohmann::json(mToken).dump() +
                               ";\n"
                               "  window[" +
                               nlohmann::json(functionName).dump() +
                               "] = function (m) { handler.postMessage(token + JSON.stringify(m)); };\n"
                               "})();\n";
    AddDocumentStartScript(source);
  }

  void SetDeveloperExtras(bool enabled) override
  {
    webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(mView.get()), enabled);
  }

  void SetBounds(int, int, int width, int height) override
  {
    gtk_widget_set_size_request(GTK_WIDGET(mView.get()), width, height);
  }

  void* NativeView() override { return mView.get(); }

private:
  // Runs "function(a0, a1, ...)" with the call's values as a0, a1, ...; false (and nothing
  // run) when the function's own name is one of those.
  bool CallFunction(const ScriptCall& call)
  {
    std::string body = call.function + "(";
    GVariantBuilder values;
    g_variant_builder_init(&values, G_VARIANT_TYPE_VARDICT);
    for (std::size_t i = 0; i < call.arguments.size(); ++i)
    {
      const std::string name = "a" + std::to_string(i);
      if (name == call.function)
      {
        g_variant_builder_clear(&values);
        return false;
      }
      body += (i > 0 ? ", " : "") + name;
      const auto& value = call.arguments[i];
      g_variant_builder_add(&values, "{sv}", name.c_str(),
                            std::holds_alternative<double>(value)
                              ? g_variant_new_double(std::get<double>(value))
                              : g_variant_new_string(std::get<std::string>(value).c_str()));
    }
    body += ")";
    // WebKit reads the values without taking the new, floating reference: it is ours to drop.
    g_autoptr(GVariant) arguments = g_variant_ref_sink(g_variant_builder_end(&values));
    webkit_web_view_call_async_javascript_function(mView.get(), body.c_str(), static_cast<gssize>(body.size()),
                                                   arguments, nullptr, nullptr, nullptr, nullptr, nullptr);
    return true;
  }

  // Runs source in every top document the view loads, before the document's own scripts.
  void AddDocumentStartScript(const std::string& source)
  {
    g_autoptr(WebKitUserScript) script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(mContent.get(), script);
  }

  static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self)
  {
    auto* backend = static_cast<WebKitGtkWebViewBackend*>(self);
    if (event == WEBKIT_LOAD_STARTED)
    {
      backend->mLoadFailed = false;
      backend->mClient.OnBackendLoadStarted();
    }
    else if (event == WEBKIT_LOAD_FINISHED)
    {
      // WebKit reports the end of a failed load (a response turned into a download among
      // them) as finished too; only a shown document counts as loaded.
      if (backend->mLoadFailed)
        backend->mClient.OnBackendLoadFailed();
      else
        backend->mClient.OnBackendLoadFinished();
      backend->mLoadFailed = false;
    }
  }

  // Handled here: the view keeps what it showed instead of loading WebKit's error page.
  static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self)
  {
    static_cast<WebKitGtkWebViewBackend*>(self)->mLoadFailed = true;
    return TRUE;
  }

  static void OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self)
  {
    auto* backend = static_cast<WebKitGtkWebViewBackend*>(self);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value))
      return;
    g_autofree gchar* text = jsc_value_to_string(value);
    const std::string body = text ? text : "";
    WebViewScriptMessage message;
    message.pageURI = ToFileAddress(webkit_web_view_get_uri(backend->mView.get()));
    message.fromTopFrame = !backend->mToken.empty() && body.compare(0, backend->mToken.size(), backend->mToken) == 0;
    message.body = message.fromTopFrame ? body.substr(backend->mToken.size()) : body;
    backend->mClient.OnBackendScriptMessage(message);
  }

  static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self)
  {
    auto* backend = static_cast<WebKitGtkWebViewBackend*>(self);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
    {
      WebKitURIResponse* response =
        webkit_response_policy_decision_get_response(WEBKIT_RESPONSE_POLICY_DECISION(decision));
      const char* mime = webkit_uri_response_get_mime_type(response);
      if (!backend->mClient.OnBackendDecideDownload(mime ? mime : ""))
        webkit_policy_decision_use(decision);
      else if (const std::string file = ToFileAddress(webkit_uri_response_get_uri(response));
               file.compare(0, std::strlen("file:"), "file:") == 0)
      {
        // WebKit cannot turn a response of the page's own scheme into a download; the same
        // file is downloaded by its file address instead.
        webkit_policy_decision_ignore(decision);
        webkit_web_view_download_uri(backend->mView.get(), file.c_str());
      }
      else
        webkit_policy_decision_download(decision);
      return TRUE;
    }
    WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebViewNavigation navigation;
    navigation.uri = ToFileAddress(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
    navigation.userGesture = webkit_navigation_action_is_user_gesture(action);
    navigation.newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    // The view never opens windows of its own.
    if (backend->mClient.OnBackendDecideNavigation(navigation) && !navigation.newWindow)
      webkit_policy_decision_use(decision);
    else
      webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  static void OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer self)
  {
    auto* backend = static_cast<WebKitGtkWebViewBackend*>(self);
    if (webkit_download_get_web_view(download) != backend->mView.get())
      return;
    backend->mDownloads.emplace_back(WEBKIT_DOWNLOAD(g_object_ref(download)));
    webkit_download_set_allow_overwrite(download, FALSE);
    g_signal_connect(download, "decide-destination", G_CALLBACK(OnDecideDestination), self);
    g_signal_connect(download, "failed", G_CALLBACK(OnDownloadFailed), self);
    g_signal_connect(download, "finished", G_CALLBACK(OnDownloadFinished), self);
  }

  static gboolean OnDecideDestination(WebKitDownload* download, const gchar* suggested, gpointer self)
  {
    auto* backend = static_cast<WebKitGtkWebViewBackend*>(self);
    const std::string path = backend->mClient.OnBackendDownloadDestination(suggested ? suggested : "");
    g_autofree gchar* uri = path.empty() ? nullptr : g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (uri)
      webkit_download_set_destination(download, uri);
    else
      webkit_download_cancel(download);
    return TRUE;
  }

  static void OnDownloadFailed(WebKitDownload* download, GError*, gpointer self)
  {
    auto* backend = static_cast<WebKitGtkWebViewBackend*>(self);
    // WebKit still emits "finished" after a failure; only the failure is reported.
    g_object_set_data(G_OBJECT(download), "ondavel-failed", GINT_TO_POINTER(1));
    const char* destination = webkit_download_get_destination(download);
    backend->mClient.OnBackendDownloadFailed(destination ? destination : "");
  }

  static void OnDownloadFinished(WebKitDownload* download, gpointer self)
  {
    auto* backend = static_cast<WebKitGtkWebViewBackend*>(self);
    const bool failed = g_object_get_data(G_OBJECT(download), "ondavel-failed") != nullptr;
    const std::string path = PathOfFileURI(webkit_download_get_destination(download));
    backend->Forget(download);
    if (!failed)
      backend->mClient.OnBackendDownloadFinished(path);
  }

  void Forget(WebKitDownload* download)
  {
    for (auto it = mDownloads.begin(); it != mDownloads.end(); ++it)
      if (it->get() == download)
      {
        g_signal_handlers_disconnect_by_data(download, this);
        mDownloads.erase(it);
        return;
      }
  }

  WebViewBackendClient& mClient;
  // The references this backend holds; the view goes before the content manager it uses.
  GObjectRef<WebKitUserContentManager> mContent;
  GObjectRef<WebKitWebView> mView;
  std::unique_ptr<X11WindowVisibility> mVisibility;
  gulong mDownloadHandler = 0;
  std::string mToken;
  bool mLoadFailed = false;
  std::vector<GObjectRef<WebKitDownload>> mDownloads;
};

} // namespace

WebViewBackendFactory MakeWebKitGtkWebViewBackendFactory()
{
  return [](void* pParent, WebViewBackendClient& client) -> std::unique_ptr<WebViewBackend> {
    GtkContainer* parent = pParent ? GTK_CONTAINER(pParent) : nullptr;
    return std::make_unique<WebKitGtkWebViewBackend>(parent, client);
  };
}

} // namespace iplug
