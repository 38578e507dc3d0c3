// Open and save panels in the shape the file-panel code expects of the platform: a panel is
// configured, then either run modally and asked for its address(es), or begun for a window,
// which returns at once and hands the address(es) to a completion handler once the person has
// closed the panel. Content types are file-name extensions. What the user sees comes from the
// PanelBackend chosen at start-up (the GTK file chooser in the programs, the editor helper's
// panels in the plug-in build, a scripted one in tests); with none chosen every panel is
// cancelled.
#pragma once

#include "kit/cocoa/CocoaURL.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cocoa
{

enum ModalResponse
{
  kModalResponseCancel = 0,
  kModalResponseOK = 1,
};

// A content type known by its file-name extensions (the first is the one a save appends).
struct UTType
{
  std::string identifier;
  std::vector<std::string> extensions;

  static const UTType& WAV();
  static const UTType& AIFF();
  static const UTType& MP3();
  // Empty for an empty extension or one holding a "/" or a ".".
  static std::optional<UTType> TypeWithFilenameExtension(std::string_view extension);
  // Compares letter case as the panel's own filter does: not at all.
  bool MatchesFileName(std::string_view name) const;
};

enum class PanelPresentation
{
  kModal,   // the caller waits until the person has closed the panel
  kRequest, // the caller goes on; the answer comes later, from the main loop
};

// What a backend is asked to show.
struct PanelRequest
{
  bool save = false;
  std::vector<UTType> allowedContentTypes; // empty: any file
  bool canCreateDirectories = false;
  std::string nameFieldStringValue;
  bool canChooseFiles = true;
  bool canChooseDirectories = false;
  bool allowsMultipleSelection = false;
  // The native view of the editor the panel is for (a backend that shows panels in the
  // editor finds it by this); null: the window that is active.
  void* window = nullptr;
};

class PanelBackend
{
public:
  using PathsHandler = std::function<void(std::vector<std::string> paths)>;
  using AnswerHandler = std::function<void(bool yes)>;

  virtual ~PanelBackend() = default;
  // Shows the panel and hands the chosen paths (none when cancelled) to done. Modal: done has
  // run when this returns. Request: this returns at once and done runs once the person has
  // closed the panel, or never when the panel went away unanswered (its editor closed).
  virtual void ShowPanel(const PanelRequest& request, PanelPresentation presentation, PathsHandler done) = 0;
  // Asked before a save panel hands back a file that already exists, shown as that panel
  // was; done gets true to replace the file.
  virtual void ConfirmOverwrite(const std::string& path, void* window, PanelPresentation presentation,
                                AnswerHandler done) = 0;
};

void SetPanelBackend(std::unique_ptr<PanelBackend> backend);
PanelBackend* CurrentPanelBackend();

class SavePanel
{
public:
  void SetCanCreateDirectories(bool value) { mRequest.canCreateDirectories = value; }
  void SetNameFieldStringValue(std::string value) { mRequest.nameFieldStringValue = std::move(value); }
  void SetAllowedContentTypes(std::vector<UTType> types) { mRequest.allowedContentTypes = std::move(types); }
  // A chosen name without an extension of the allowed types (letter case counting) gets the
  // first type's extension before the overwrite question, so the question is about the file
  // that will be written; a "no" shows the panel again for another name.
  ModalResponse RunModal();
  const std::optional<URL>& GetURL() const { return mURL; }
  // The same panel and rules for the editor whose native view is window, without waiting:
  // handler runs with the final address (none when cancelled) once the person has closed the
  // panel, or never when it went away unanswered. The panel object may go before that.
  void BeginSheetModalForWindow(void* window, std::function<void(std::optional<URL>)> handler) const;

private:
  PanelRequest mRequest = SaveRequest();
  std::optional<URL> mURL;

  static PanelRequest SaveRequest()
  {
    PanelRequest request;
    request.save = true;
    return request;
  }
};

class OpenPanel
{
public:
  void SetCanChooseFiles(bool value) { mRequest.canChooseFiles = value; }
  void SetCanChooseDirectories(bool value) { mRequest.canChooseDirectories = value; }
  void SetAllowsMultipleSelection(bool value) { mRequest.allowsMultipleSelection = value; }
  void SetAllowedContentTypes(std::vector<UTType> types) { mRequest.allowedContentTypes = std::move(types); }
  ModalResponse RunModal();
  const std::vector<URL>& URLs() const { return mURLs; }
  // As SavePanel's: handler runs with the chosen addresses (none when cancelled).
  void BeginSheetModalForWindow(void* window, std::function<void(std::vector<URL>)> handler) const;

private:
  PanelRequest mRequest;
  std::vector<URL> mURLs;
};

} // namespace cocoa
