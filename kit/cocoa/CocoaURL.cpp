#include "kit/cocoa/CocoaURL.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace cocoa
{
namespace
{

// First line of every bookmark; a change of layout changes the number.
constexpr const char* kBookmarkHeader = "bookmark 1\n";

struct FileIdentity
{
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t mtimeSec = 0;
  std::int64_t mtimeNsec = 0;
};

std::optional<FileIdentity> IdentityOf(const std::string& path)
{
  struct stat info
  {
  };
  if (path.empty() || stat(path.c_str(), &info) != 0)
    return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                      static_cast<std::int64_t>(info.st_size), static_cast<std::int64_t>(info.st_mtim.tv_sec),
                      static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
}

} // namespace

URL URL::FileURLWithPath(std::string path) { return URL(std::move(path)); }

std::string URL::PathExtension() const
{
  const std::size_t slash = mPath.find_last_of('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = mPath.find_last_of('.');
  // A leading dot names a hidden file, not an extension.
  if (dot == std::string::npos || dot <= nameStart)
    return {};
  return mPath.substr(dot + 1);
}

URL URL::URLByAppendingPathExtension(const std::string& extension) const { return URL(mPath + "." + extension); }

std::optional<Data> URL::BookmarkData(unsigned) const
{
  const std::optional<FileIdentity> id = IdentityOf(mPath);
  if (!id)
    return std::nullopt;
  char line[128];
  std::snprintf(line, sizeof line, "%" PRIu64 " %" PRIu64 " %" PRId64 " %" PRId64 " %" PRId64 "\n", id->device,
                id->inode, id->size, id->mtimeSec, id->mtimeNsec);
  std::string text = std::string(kBookmarkHeader) + line + mPath;
  return Data(text.begin(), text.end());
}

std::optional<URL> URL::URLByResolvingBookmarkData(const Data& data, unsigned, bool& isStale)
{
  isStale = false;
  const std::string text(data.begin(), data.end());
  const std::size_t headerLength = std::strlen(kBookmarkHeader);
  if (text.compare(0, headerLength, kBookmarkHeader) != 0)
    return std::nullopt;
  const std::size_t lineEnd = text.find('\n', headerLength);
  if (lineEnd == std::string::npos)
    return std::nullopt;
  const std::string line = text.substr(headerLength, lineEnd - headerLength);
  FileIdentity recorded;
  int consumed = 0;
  if (std::sscanf(line.c_str(), "%" SCNu64 " %" SCNu64 " %" SCNd64 " %" SCNd64 " %" SCNd64 "%n", &recorded.device,
                  &recorded.inode, &recorded.size, &recorded.mtimeSec, &recorded.mtimeNsec, &consumed) != 5 ||
      static_cast<std::size_t>(consumed) != line.size())
    return std::nullopt;
  const std::string path = text.substr(lineEnd + 1);
  if (path.find('\0') != std::string::npos)
    return std::nullopt;

  const std::optional<FileIdentity> current = IdentityOf(path);
  if (!current || current->device != recorded.device || current->inode != recorded.inode)
    return std::nullopt;
  isStale = current->size != recorded.size || current->mtimeSec != recorded.mtimeSec ||
            current->mtimeNsec != recorded.mtimeNsec;
  return URL(path);
}

bool URL::StartAccessingSecurityScopedResource()
{
  ++mAccessCount;
  return true;
}

void URL::StopAccessingSecurityScopedResource()
{
  if (mAccessCount > 0)
    --mAccessCount;
}

} // namespace cocoa
