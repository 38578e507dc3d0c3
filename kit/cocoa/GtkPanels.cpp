#include "kit/cocoa/GtkPanels.h"

#include <gtk/gtk.h>

#include <cctype>
#include <functional>

namespace cocoa
{
namespace
{

// GTK 3's patterns compare letter case, the platform's panel does not: "*.[wW][aA][vV]".
std::string CaseFreePattern(const std::string& extension)
{
  std::string pattern = "*.";
  for (const char c : extension)
  {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u))
      pattern += std::string("[") + static_cast<char>(std::tolower(u)) + static_cast<char>(std::toupper(u)) + "]";
    else
      pattern += c;
  }
  return pattern;
}

void AddFilter(GtkFileChooser* chooser, const std::vector<UTType>& types)
{
  if (types.empty())
    return;
  GtkFileFilter* filter = gtk_file_filter_new();
  std::string name;
  for (const UTType& type : types)
    for (const std::string& extension : type.extensions)
    {
      gtk_file_filter_add_pattern(filter, CaseFreePattern(extension).c_str());
      name += (name.empty() ? "*." : ", *.") + extension;
    }
  gtk_file_filter_set_name(filter, name.c_str());
  gtk_file_chooser_add_filter(chooser, filter);
}

GtkWindow* ActiveWindow()
{
  GList* windows = gtk_window_list_toplevels();
  GtkWindow* active = nullptr;
  for (GList* item = windows; item; item = item->next)
    if (gtk_window_is_active(GTK_WINDOW(item->data)))
      active = GTK_WINDOW(item->data);
  g_list_free(windows);
  return active;
}

// Reads the dialog's answer, destroys the dialog (before anything that follows may show the
// next one), then hands the answer on.
using ResponseHandler = std::function<void(GtkWidget* dialog, int response)>;

void OnResponse(GtkDialog* dialog, gint response, gpointer data)
{
  // Taken out first: the dialog's end frees the handler's storage.
  const ResponseHandler handler = std::move(*static_cast<ResponseHandler*>(data));
  if (handler)
    handler(GTK_WIDGET(dialog), response);
}

void Run(GtkWidget* dialog, PanelPresentation presentation, ResponseHandler handler)
{
  if (presentation == PanelPresentation::kModal)
  {
    handler(dialog, gtk_dialog_run(GTK_DIALOG(dialog)));
    return;
  }
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  g_signal_connect_data(
    dialog, "response", G_CALLBACK(OnResponse), new ResponseHandler(std::move(handler)),
    [](gpointer data, GClosure*) { delete static_cast<ResponseHandler*>(data); }, GConnectFlags(0));
  gtk_window_present(GTK_WINDOW(dialog));
}

std::vector<std::string> ChosenPaths(GtkWidget* dialog, int response)
{
  std::vector<std::string> paths;
  if (response != GTK_RESPONSE_ACCEPT)
    return paths;
  GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
  for (GSList* item = files; item; item = item->next)
    paths.emplace_back(static_cast<const char*>(item->data));
  g_slist_free_full(files, g_free);
  return paths;
}

class GtkPanelBackend final : public PanelBackend
{
public:
  void ShowPanel(const PanelRequest& request, PanelPresentation presentation, PathsHandler done) override
  {
    const GtkFileChooserAction action = request.save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                        : request.canChooseDirectories && !request.canChooseFiles
                                          ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                          : GTK_FILE_CHOOSER_ACTION_OPEN;
    GtkWidget* dialog =
      gtk_file_chooser_dialog_new(request.save ? "Save" : "Open", ActiveWindow(), action, "_Cancel",
                                  GTK_RESPONSE_CANCEL, request.save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_select_multiple(chooser, request.allowsMultipleSelection);
    gtk_file_chooser_set_create_folders(chooser, request.save ? request.canCreateDirectories : FALSE);
    // The save panel asks about overwriting itself, once the final name is known.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, FALSE);
    if (request.save && !request.nameFieldStringValue.empty())
      gtk_file_chooser_set_current_name(chooser, request.nameFieldStringValue.c_str());
    AddFilter(chooser, request.allowedContentTypes);
    Run(dialog, presentation, [done](GtkWidget* shown, int response) {
      std::vector<std::string> paths = ChosenPaths(shown, response);
      gtk_widget_destroy(shown);
      done(std::move(paths));
    });
  }

  void ConfirmOverwrite(const std::string& path, void*, PanelPresentation presentation, AnswerHandler done) override
  {
    GtkWidget* question = gtk_message_dialog_new(ActiveWindow(), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                                 GTK_BUTTONS_NONE, "\"%s\" already exists. Replace it?", path.c_str());
    gtk_dialog_add_buttons(GTK_DIALOG(question), "_Cancel", GTK_RESPONSE_CANCEL, "_Replace", GTK_RESPONSE_ACCEPT,
                           nullptr);
    Run(question, presentation, [done](GtkWidget* shown, int response) {
      gtk_widget_destroy(shown);
      done(response == GTK_RESPONSE_ACCEPT);
    });
  }
};

} // namespace

std::unique_ptr<PanelBackend> MakeGtkPanelBackend() { return std::make_unique<GtkPanelBackend>(); }

} // namespace cocoa
