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

std::optional<cocoa::URL> RunSavePanel(OndavelMacFileKind kind, std::vector<cocoa::UTType> types)
{
  cocoa::SavePanel panel;
  panel.SetCanCreateDirectories(true);
  panel.SetNameFieldStringValue(kUntitledProjectName);
  if (!types.empty())
    panel.SetAllowedContentTypes(std::move(types));
  if (panel.RunModal() != cocoa::kModalResponseOK)
    return std::nullopt;
  std::optional<cocoa::URL> url = panel.GetURL();
  // Letter case counts: "song.ONDAVEL" becomes "song.ONDAVEL.ondavel".
  if (kind == kFileKindProject && url && url->PathExtension() != kProjectExtension)
    url = url->URLByAppendingPathExtension(kProjectExtension);
  return url;
}

std::optional<cocoa::URL> RunOpenPanel(std::vector<cocoa::UTType> types)
{
  cocoa::OpenPanel panel;
  panel.SetCanChooseFiles(true);
  panel.SetCanChooseDirectories(false);
  panel.SetAllowsMultipleSelection(false);
  if (!types.empty())
    panel.SetAllowedContentTypes(std::move(types));
  if (panel.RunModal() != cocoa::kModalResponseOK || panel.URLs().empty())
    return std::nullopt;
  return panel.URLs().front();
}
} // namespace

bool OndavelMacBrowseFile(bool save, OndavelMacFileKind kind, WDL_String& path)
{
  std::vector<cocoa::UTType> types = AllowedContentTypes(kind);
  const std::optional<cocoa::URL> url = save ? RunSavePanel(kind, std::move(types)) : RunOpenPanel(std::move(types));
  if (!url)
    return false;
  if (!save && kind == kFileKindSample)
    RememberBookmark(*url);
  path.Set(url->FileSystemRepresentation());
  return true;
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
