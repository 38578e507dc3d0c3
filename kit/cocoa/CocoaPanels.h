// Open and save panels in the shape the file-panel code expects of the platform: a panel is
// configured, run modally, and then asked for its address(es). Content types are file-name
// extensions. What the user sees comes from the PanelBackend chosen at start-up (the GTK file
// chooser in the programs, a scripted one in tests); with none chosen every panel is cancelled.
#pragma once

#include "kit/cocoa/CocoaURL.h"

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
};

class PanelBackend
{
public:
  virtual ~PanelBackend() = default;
  // Shows the panel until the user closes it; the chosen paths, none when cancelled.
  virtual std::vector<std::string> RunModal(const PanelRequest& request) = 0;
  // Asked before a save panel hands back a file that already exists.
  virtual bool ConfirmOverwrite(const std::string& path) = 0;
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
  // that will be written.
  ModalResponse RunModal();
  const std::optional<URL>& GetURL() const { return mURL; }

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

private:
  PanelRequest mRequest;
  std::vector<URL> mURLs;
};

} // namespace cocoa
