// File addresses and bookmarks in the shape the file-panel code expects of the platform.
// A bookmark records a file's path and identity (device, inode, size, modification time) and
// resolves by checking them: the same file resolves, a modified one resolves as stale, a file
// that was replaced or removed does not resolve. There is no sandbox here, so a scoped access
// only has to be balanced, never granted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cocoa
{

using Data = std::vector<std::uint8_t>;

// Option bits as the panel code passes them (creation and resolution with security scope).
constexpr unsigned kBookmarkCreationWithSecurityScope = 1u << 11;
constexpr unsigned kBookmarkResolutionWithSecurityScope = 1u << 10;

class URL
{
public:
  static URL FileURLWithPath(std::string path);

  const std::string& Path() const { return mPath; }
  // The path as the C library takes it (UTF-8 bytes on Linux).
  const char* FileSystemRepresentation() const { return mPath.c_str(); }
  // The text after the last "." of the last path component; empty when there is none.
  std::string PathExtension() const;
  URL URLByAppendingPathExtension(const std::string& extension) const;

  // Empty when the file cannot be looked at (missing, unreadable folder).
  std::optional<Data> BookmarkData(unsigned options) const;
  // Empty when the data is malformed or the file at the recorded path is not the recorded one.
  static std::optional<URL> URLByResolvingBookmarkData(const Data& data, unsigned options, bool& isStale);

  bool StartAccessingSecurityScopedResource();
  void StopAccessingSecurityScopedResource();
  int ActiveAccessCount() const { return mAccessCount; }

private:
  explicit URL(std::string path)
    : mPath(std::move(path))
  {
  }

  std::string mPath;
  int mAccessCount = 0;
};

} // namespace cocoa
