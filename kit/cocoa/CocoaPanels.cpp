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

namespace
{

using SaveHandler = std::function<void(std::optional<URL>)>;
using OpenHandler = std::function<void(std::vector<URL>)>;

// The name a save writes: a name without an extension of the allowed types gets the first
// type's. Letter case counts here: the caller appends its extension to a name whose extension
// is not exactly its own, and the overwrite question must be about that final name.
std::string FinalSaveName(std::string path, const std::vector<UTType>& types)
{
  const std::string extension = URL::FileURLWithPath(path).PathExtension();
  const bool typed = std::any_of(types.begin(), types.end(), [&](const UTType& t) {
    return std::find(t.extensions.begin(), t.extensions.end(), extension) != t.extensions.end();
  });
  if (!types.empty() && !typed && !types.front().extensions.empty())
    path += "." + types.front().extensions.front();
  return path;
}

// The save panel's rules, one step per answer, so that the same steps serve a modal panel
// (every answer arrives before the backend returns) and a request (answers arrive later).
void RunSave(PanelRequest request, PanelPresentation presentation, SaveHandler done)
{
  PanelBackend* backend = CurrentPanelBackend();
  if (!backend)
  {
    done(std::nullopt);
    return;
  }
  backend->ShowPanel(request, presentation, [request, presentation, done](std::vector<std::string> chosen) {
    if (chosen.empty() || chosen.front().empty())
    {
      done(std::nullopt);
      return;
    }
    const std::string path = FinalSaveName(chosen.front(), request.allowedContentTypes);
    if (!FileExists(path))
    {
      done(URL::FileURLWithPath(path));
      return;
    }
    PanelBackend* asker = CurrentPanelBackend();
    if (!asker)
    {
      done(std::nullopt);
      return;
    }
    asker->ConfirmOverwrite(path, request.window, presentation, [request, presentation, done, path](bool replace) {
      if (replace)
        done(URL::FileURLWithPath(path));
      else
        RunSave(request, presentation, done); // the person keeps the panel to choose another name
    });
  });
}

void RunOpen(const PanelRequest& request, PanelPresentation presentation, OpenHandler done)
{
  PanelBackend* backend = CurrentPanelBackend();
  if (!backend)
  {
    done({});
    return;
  }
  backend->ShowPanel(request, presentation,
                     [multiple = request.allowsMultipleSelection, done](std::vector<std::string> chosen) {
                       std::vector<URL> urls;
                       for (const std::string& path : chosen)
                       {
                         if (!path.empty())
                           urls.push_back(URL::FileURLWithPath(path));
                         if (!multiple && !urls.empty())
                           break;
                       }
                       done(std::move(urls));
                     });
}

PanelRequest ForWindow(PanelRequest request, void* window)
{
  request.window = window;
  return request;
}

} // namespace

ModalResponse SavePanel::RunModal()
{
  mURL.reset();
  RunSave(mRequest, PanelPresentation::kModal, [this](std::optional<URL> url) { mURL = std::move(url); });
  return mURL ? kModalResponseOK : kModalResponseCancel;
}

void SavePanel::BeginSheetModalForWindow(void* window, std::function<void(std::optional<URL>)> handler) const
{
  RunSave(ForWindow(mRequest, window), PanelPresentation::kRequest, std::move(handler));
}

ModalResponse OpenPanel::RunModal()
{
  mURLs.clear();
  RunOpen(mRequest, PanelPresentation::kModal, [this](std::vector<URL> urls) { mURLs = std::move(urls); });
  return mURLs.empty() ? kModalResponseCancel : kModalResponseOK;
}

void OpenPanel::BeginSheetModalForWindow(void* window, std::function<void(std::vector<URL>)> handler) const
{
  RunOpen(ForWindow(mRequest, window), PanelPresentation::kRequest, std::move(handler));
}

} // namespace cocoa
