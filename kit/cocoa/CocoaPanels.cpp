#include "kit/cocoa/CocoaPanels.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

namespace cocoa
{
namespace
{

std::unique_ptr<PanelBackend>& Backend()
{
  static std::unique_ptr<PanelBackend> backend;
  return backend;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

bool FileExists(const std::string& path)
{
  struct stat info
  {
  };
  return lstat(path.c_str(), &info) == 0;
}

} // namespace

const UTType& UTType::WAV()
{
  static const UTType type{"com.microsoft.waveform-audio", {"wav", "wave"}};
  return type;
}

const UTType& UTType::AIFF()
{
  static const UTType type{"public.aiff-audio", {"aiff", "aif"}};
  return type;
}

const UTType& UTType::MP3()
{
  static const UTType type{"public.mp3", {"mp3"}};
  return type;
}

std::optional<UTType> UTType::TypeWithFilenameExtension(std::string_view extension)
{
  if (extension.empty() || extension.find_first_of("/.") != std::string_view::npos)
    return std::nullopt;
  std::string lower(extension);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return UTType{"extension." + lower, {lower}};
}

bool UTType::MatchesFileName(std::string_view name) const
{
  const std::size_t dot = name.find_last_of('.');
  const std::size_t slash = name.find_last_of('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return false;
  const std::string_view extension = name.substr(dot + 1);
  return std::any_of(extensions.begin(), extensions.end(),
                     [&](const std::string& known) { return EqualIgnoringCase(known, extension); });
}

void SetPanelBackend(std::unique_ptr<PanelBackend> backend) { Backend() = std::move(backend); }

PanelBackend* CurrentPanelBackend() { return Backend().get(); }

ModalResponse SavePanel::RunModal()
{
  mURL.reset();
  PanelBackend* backend = CurrentPanelBackend();
  if (!backend)
    return kModalResponseCancel;
  for (;;)
  {
    const std::vector<std::string> chosen = backend->RunModal(mRequest);
    if (chosen.empty() || chosen.front().empty())
      return kModalResponseCancel;
    std::string path = chosen.front();
    const auto& types = mRequest.allowedContentTypes;
    // Letter case counts here: the caller appends its extension to a name whose extension is
    // not exactly its own, and the question below must be about that final name.
    const std::string extension = URL::FileURLWithPath(path).PathExtension();
    const bool typed = std::any_of(types.begin(), types.end(), [&](const UTType& t) {
      return std::find(t.extensions.begin(), t.extensions.end(), extension) != t.extensions.end();
    });
    if (!types.empty() && !typed && !types.front().extensions.empty())
      path += "." + types.front().extensions.front();
    if (FileExists(path) && !backend->ConfirmOverwrite(path))
      continue; // the user keeps the panel open to choose another name
    mURL = URL::FileURLWithPath(path);
    return kModalResponseOK;
  }
}

ModalResponse OpenPanel::RunModal()
{
  mURLs.clear();
  PanelBackend* backend = CurrentPanelBackend();
  if (!backend)
    return kModalResponseCancel;
  for (const std::string& path : backend->RunModal(mRequest))
  {
    if (!path.empty())
      mURLs.push_back(URL::FileURLWithPath(path));
    if (!mRequest.allowsMultipleSelection && !mURLs.empty())
      break;
  }
  return mURLs.empty() ? kModalResponseCancel : kModalResponseOK;
}

} // namespace cocoa
