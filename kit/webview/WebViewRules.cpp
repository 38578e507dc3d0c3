#include "kit/webview/WebViewRules.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace iplug
{
namespace
{

constexpr const char* kFileScheme = "file://";
constexpr const char* kDefaultDownloadName = "download";
// Enough to find a free name; past it the download goes nowhere rather than overwrite.
constexpr int kMaxDownloadNameTries = 10000;

bool StartsWithIgnoringCase(const std::string& text, const char* prefix)
{
  const std::size_t length = std::strlen(prefix);
  if (text.size() < length)
    return false;
  for (std::size_t i = 0; i < length; ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
      return false;
  return true;
}

int HexValue(char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

bool Exists(const std::string& path)
{
  struct stat info
  {
  };
  return lstat(path.c_str(), &info) == 0;
}

} // namespace

std::string FileURIFromPath(const std::string& path)
{
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = kFileScheme;
  for (const char c : path)
  {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || std::strchr("-._~/", c))
      uri += c;
    else
    {
      uri += '%';
      uri += kHex[u >> 4];
      uri += kHex[u & 0xF];
    }
  }
  return uri;
}

std::optional<std::string> PathFromFileURI(const std::string& uri)
{
  if (!StartsWithIgnoringCase(uri, kFileScheme))
    return std::nullopt;
  std::string rest = uri.substr(std::strlen(kFileScheme));
  if (StartsWithIgnoringCase(rest, "localhost/"))
    rest.erase(0, std::strlen("localhost"));
  if (rest.empty() || rest[0] != '/')
    return std::nullopt;
  const std::size_t queryOrFragment = rest.find_first_of("?#");
  if (queryOrFragment != std::string::npos)
    rest.resize(queryOrFragment);
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i)
  {
    if (rest[i] != '%')
    {
      path += rest[i];
      continue;
    }
    const int high = i + 2 < rest.size() ? HexValue(rest[i + 1]) : -1;
    const int low = i + 2 < rest.size() ? HexValue(rest[i + 2]) : -1;
    if (high < 0 || low < 0)
      return std::nullopt;
    path += static_cast<char>(high * 16 + low);
    i += 2;
  }
  if (path.find('\0') != std::string::npos)
    return std::nullopt;
  std::size_t start = 1;
  while (start <= path.size())
  {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string segment = path.substr(start, end - start);
    if (segment == "." || segment == "..")
      return std::nullopt;
    start = end + 1;
  }
  return path;
}

bool IsInsideFolder(const std::string& path, const std::string& folder)
{
  if (folder.empty() || folder[0] != '/' || path.empty() || path[0] != '/')
    return false;
  std::string prefix = folder;
  while (prefix.size() > 1 && prefix.back() == '/')
    prefix.pop_back();
  if (prefix == "/")
    return true;
  return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 && path[prefix.size()] == '/';
}

bool IsOwnPageAddress(const std::string& uri, const std::string& webFolder)
{
  const std::optional<std::string> path = PathFromFileURI(uri);
  return path && IsInsideFolder(*path, webFolder);
}

bool IsInlineAddress(const std::string& uri)
{
  if (StartsWithIgnoringCase(uri, "data:") || StartsWithIgnoringCase(uri, "blob:"))
    return true;
  std::string lower = uri;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower == "about:blank" || lower == "about:srcdoc";
}

bool IsBrowserAddress(const std::string& uri)
{
  return StartsWithIgnoringCase(uri, "http://") || StartsWithIgnoringCase(uri, "https://") ||
         StartsWithIgnoringCase(uri, "mailto:");
}

std::string ReduceDownloadName(const std::string& suggestedName)
{
  std::string name = suggestedName.substr(0, suggestedName.find('\0'));
  const std::size_t slash = name.find_last_of('/');
  if (slash != std::string::npos)
    name.erase(0, slash + 1);
  if (name.empty() || name == "." || name == "..")
    return kDefaultDownloadName;
  return name;
}

std::string FreeDownloadPath(const std::string& path)
{
  if (!Exists(path))
    return path;
  const std::size_t slash = path.find_last_of('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || dot <= nameStart)
    dot = path.size();
  const std::string stem = path.substr(0, dot);
  const std::string extension = path.substr(dot);
  for (int n = 2; n <= kMaxDownloadNameTries; ++n)
  {
    std::string candidate = stem + " (" + std::to_string(n) + ")" + extension;
    if (!Exists(candidate))
      return candidate;
  }
  return {};
}

std::string EscapeHTML(const std::string& text)
{
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text)
  {
    switch (c)
    {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&#39;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

} // namespace iplug
