// End to end on GTK's file chooser under a virtual display: a timer that keeps running inside
// each modal panel plays the user (types a name, picks a file, answers the overwrite
// question, cancels). The save panel must hand back the name with its type's extension and
// ask before replacing that file; the open panel the file chosen. Exits 0 on success.
#include "kit/cocoa/GtkPanels.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

constexpr guint kPollMs = 50;
constexpr int kMaxPolls = 400; // 20 s per panel

// What the "user" does with the dialog that is open, on every poll until it closes (the
// chooser ignores an answer while it is still loading its folder).
std::function<void(GtkWindow*)> gUser;
int gPolls = 0;
const char* gStep = "";

void NextStep(const char* step, std::function<void(GtkWindow*)> user)
{
  gStep = step;
  gUser = std::move(user);
  gPolls = 0;
}

GtkWindow* OpenDialog()
{
  GList* windows = gtk_window_list_toplevels();
  GtkWindow* found = nullptr;
  for (GList* item = windows; item; item = item->next)
    if (GTK_IS_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
      found = GTK_WINDOW(item->data);
  g_list_free(windows);
  return found;
}

gboolean PlayUser(gpointer)
{
  if (++gPolls > kMaxPolls)
  {
    std::fprintf(stderr, "panel smoke test failed: nobody answered a panel (%s)\n", gStep);
    std::exit(1);
  }
  if (GtkWindow* dialog = OpenDialog(); dialog && gUser)
    gUser(dialog);
  return G_SOURCE_CONTINUE;
}

void TypeName(GtkWindow* dialog, const fs::path& folder, const char* name)
{
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gchar* current = gtk_file_chooser_get_current_folder(chooser);
  if (!current || folder != current)
  {
    gtk_file_chooser_set_current_folder(chooser, folder.c_str());
    gtk_file_chooser_set_current_name(chooser, name);
  }
  else
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  g_free(current);
}

bool Expect(bool condition, const char* what)
{
  if (!condition)
    std::fprintf(stderr, "panel smoke test failed: %s\n", what);
  return condition;
}

} // namespace

int main(int argc, char** argv)
{
  gtk_init(&argc, &argv);
  cocoa::SetPanelBackend(cocoa::MakeGtkPanelBackend());
  const fs::path folder = fs::temp_directory_path() / ("ondavel-panels-" + std::to_string(getpid()));
  fs::create_directories(folder);
  g_timeout_add(kPollMs, PlayUser, nullptr);
  const std::vector<cocoa::UTType> projectTypes = {*cocoa::UTType::TypeWithFilenameExtension("ondavel")};
  bool ok = true;

  NextStep("save", [&](GtkWindow* dialog) { TypeName(dialog, folder, "song"); });
  cocoa::SavePanel save;
  save.SetNameFieldStringValue("untitled.ondavel");
  save.SetAllowedContentTypes(projectTypes);
  ok &= Expect(save.RunModal() == cocoa::kModalResponseOK && save.GetURL() &&
                 save.GetURL()->Path() == (folder / "song.ondavel").string(),
               "the save panel did not give song.ondavel");

  std::ofstream(folder / "song.ondavel") << "keep";
  bool asked = false;
  NextStep("replace", [&](GtkWindow* dialog) {
    if (GTK_IS_MESSAGE_DIALOG(dialog)) // the question about replacing the file
    {
      asked = true;
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    }
    else
      TypeName(dialog, folder, "song");
  });
  cocoa::SavePanel replace;
  replace.SetAllowedContentTypes(projectTypes);
  ok &= Expect(replace.RunModal() == cocoa::kModalResponseOK && asked, "replacing song.ondavel was not asked");

  std::ofstream(folder / "tone.wav") << "RIFF";
  NextStep("open", [&](GtkWindow* dialog) {
    const std::string wanted = (folder / "tone.wav").string();
    gchar* current = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    if (current && wanted == current)
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    else // the chooser loads its folder before the file can be selected
      gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(dialog), wanted.c_str());
    g_free(current);
  });
  cocoa::OpenPanel open;
  open.SetAllowedContentTypes({cocoa::UTType::WAV()});
  ok &= Expect(open.RunModal() == cocoa::kModalResponseOK && open.URLs().size() == 1 &&
                 open.URLs()[0].Path() == (folder / "tone.wav").string(),
               "the open panel did not give tone.wav");

  NextStep("cancel", [](GtkWindow* dialog) { gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL); });
  cocoa::OpenPanel cancelled;
  ok &= Expect(cancelled.RunModal() == cocoa::kModalResponseCancel && cancelled.URLs().empty(),
               "a cancelled panel gave a file");

  fs::remove_all(folder);
  return ok ? 0 : 1;
}
