#include "platform/mac/OndavelMacFiles.h"

#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "kit/cocoa/CocoaDefaults.h"
#include "kit/cocoa/CocoaPanels.h"
#include "kit/cocoa/CocoaURL.h"

namespace
{
constexpr const char* kProjectExtension = "ondavel";
constexpr const char* kUntitledProjectName = "untitled.ondavel";

std::vector<cocoa::UTType> AllowedContentTypes(OndavelMacFileKind kind)
{
  std::vector<cocoa::UTType> types;
  auto addByExtension = [&types](const char* extension) {
    if (std::optional<cocoa::UTType> type = cocoa::UTType::TypeWithFilenameExtension(extension))
      types.push_back(*type);
  };
  if (kind == kFileKindSample)
  {
    types = {cocoa::UTType::WAV(), cocoa::UTType::AIFF(), cocoa::UTType::MP3()};
    addByExtension("aifc");
    addByExtension("flac");
  }
  else
  {
    addByExtension(kProjectExtension);
  }
  return types;
}

void RememberBookmark(const cocoa::URL& url)
{
  const std::optional<cocoa::Data> data = url.BookmarkData(cocoa::kBookmarkCreationWithSecurityScope);
  if (data)
    cocoa::UserDefaults::Standard().SetObject(*data, kOndavelBookmarkKeyPrefix + url.Path());
}

using ChosenHandler = std::function<void(const cocoa::URL&)>;

// Either panel of the kind; view null runs it modally (chosen has run, if at all, when this
// returns), otherwise it is begun for that view.
void BrowseFile(bool save, OndavelMacFileKind kind, void* view, ChosenHandler chosen)
{
  std::vector<cocoa::UTType> types = AllowedContentTypes(kind);
  if (save)
  {
    cocoa::SavePanel panel;
    panel.SetCanCreateDirectories(true);
    panel.SetNameFieldStringValue(kUntitledProjectName);
    if (!types.empty())
      panel.SetAllowedContentTypes(std::move(types));
    auto saved = [kind, chosen](std::optional<cocoa::URL> url) {
      // Letter case counts: "song.ONDAVEL" becomes "song.ONDAVEL.ondavel".
      if (kind == kFileKindProject && url && url->PathExtension() != kProjectExtension)
        url = url->URLByAppendingPathExtension(kProjectExtension);
      if (url)
        chosen(*url);
    };
    if (!view)
    {
      panel.RunModal();
      saved(panel.GetURL());
    }
    else
      panel.BeginSheetModalForWindow(view, saved);
    return;
  }
  cocoa::OpenPanel panel;
  panel.SetCanChooseFiles(true);
  panel.SetCanChooseDirectories(false);
  panel.SetAllowsMultipleSelection(false);
  if (!types.empty())
    panel.SetAllowedContentTypes(std::move(types));
  auto opened = [kind, chosen](const std::vector<cocoa::URL>& urls) {
    if (urls.empty())
      return;
    if (kind == kFileKindSample)
      RememberBookmark(urls.front());
    chosen(urls.front());
  };
  if (!view)
  {
    panel.RunModal();
    opened(panel.URLs());
  }
  else
    panel.BeginSheetModalForWindow(view, opened);
}
} // namespace

bool OndavelMacBrowseFile(bool save, OndavelMacFileKind kind, WDL_String& path)
{
  bool chosen = false;
  BrowseFile(save, kind, nullptr, [&](const cocoa::URL& url) {
    path.Set(url.FileSystemRepresentation());
    chosen = true;
  });
  return chosen;
}

void OndavelMacBeginBrowseFile(bool save, OndavelMacFileKind kind, void* view,
                               std::function<void(const char* path)> onChosen)
{
  if (!view)
    return;
  BrowseFile(save, kind, view, [onChosen](const cocoa::URL& url) { onChosen(url.FileSystemRepresentation()); });
}

void* OndavelMacBeginFileAccess(const char* path)
{
  if (!path || !path[0] || access(path, R_OK) == 0)
    return nullptr;
  const std::optional<cocoa::Data> data =
    cocoa::UserDefaults::Standard().DataForKey(kOndavelBookmarkKeyPrefix + std::string(path));
  if (!data)
    return nullptr;
  bool isStale = false;
  std::optional<cocoa::URL> url =
    cocoa::URL::URLByResolvingBookmarkData(*data, cocoa::kBookmarkResolutionWithSecurityScope, isStale);
  if (!url || !url->StartAccessingSecurityScopedResource())
    return nullptr;
  // A fresh bookmark goes under the resolved path, which differs when the file has moved.
  if (isStale)
    RememberBookmark(*url);
  return new cocoa::URL(std::move(*url));
}

void OndavelMacEndFileAccess(void* handle)
{
  if (!handle)
    return;
  auto* url = static_cast<cocoa::URL*>(handle);
  url->StopAccessingSecurityScopedResource();
  delete url;
}
