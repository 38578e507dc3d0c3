// The user defaults: a small key-to-bytes store kept in one file. The standard store lives in
// the XDG config folder, in a folder named after the running program, as the platform keeps
// one defaults domain per application (a plug-in therefore shares its host's store). Each
// change is written at once by replacing the file whole (kit/files), so a crash never leaves a
// half-written store, under a lock (the store's name with ".lock"), so that processes storing at
// the same time keep each other's entries. A store that cannot be read is never written over: a
// damaged one (not JSON, not an object, nested too deep) is moved to "<store>.damaged-<n>" before
// a new one is begun, and a path that is no regular file is left alone. Keys are bytes: a file
// path that is not valid UTF-8 is a key like any other.
#pragma once

#include "kit/cocoa/CocoaURL.h"

#include <optional>
#include <string>

namespace cocoa
{

class UserDefaults
{
public:
  explicit UserDefaults(std::string filePath)
    : mFilePath(std::move(filePath))
  {
  }

  // The store of the running program: <config>/<program name>/user-defaults.json.
  static UserDefaults& Standard();

  // Replaces the entry of key; false when the store could not be written (or locked).
  bool SetObject(const Data& value, const std::string& key);
  // Empty when there is no entry (or the store file is unreadable or damaged).
  std::optional<Data> DataForKey(const std::string& key) const;

private:
  std::string mFilePath;
};

} // namespace cocoa
