#include "kit/cocoa/GtkPanels.h"

#include <gtk/gtk.h>

#include <cctype>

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

class GtkPanelBackend final : public PanelBackend
{
public:
  std::vector<std::string> RunModal(const PanelRequest& request) override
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

    std::vector<std::string> paths;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT)
    {
      GSList* files = gtk_file_chooser_get_filenames(chooser);
      for (GSList* item = files; item; item = item->next)
        paths.emplace_back(static_cast<const char*>(item->data));
      g_slist_free_full(files, g_free);
    }
    gtk_widget_destroy(dialog);
    return paths;
  }

  bool ConfirmOverwrite(const std::string& path) override
  {
    GtkWidget* question = gtk_message_dialog_new(ActiveWindow(), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                                 GTK_BUTTONS_NONE, "\"%s\" already exists. Replace it?", path.c_str());
    gtk_dialog_add_buttons(GTK_DIALOG(question), "_Cancel", GTK_RESPONSE_CANCEL, "_Replace", GTK_RESPONSE_ACCEPT,
                           nullptr);
    const bool replace = gtk_dialog_run(GTK_DIALOG(question)) == GTK_RESPONSE_ACCEPT;
    gtk_widget_destroy(question);
    return replace;
  }
};

} // namespace

std::unique_ptr<PanelBackend> MakeGtkPanelBackend() { return std::make_unique<GtkPanelBackend>(); }

} // namespace cocoa
