// An exclusive lock that processes (and threads) take around a read-modify-write of a file
// that is replaced whole: the lock is on a lock file of its own beside the data, since the data
// file is a new one after every write. A holder that never lets go (a stopped process) is waited
// for a bounded time only.
#pragma once

#include <string>

namespace kit::files
{

class FileLock
{
public:
  static constexpr int kMaxWaitMs = 10000;

  // Takes the lock of the file `lockPath`, creating it when it is missing; see Held().
  explicit FileLock(const std::string& lockPath);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // False when the lock file cannot be opened or the lock was not free within kMaxWaitMs.
  bool Held() const { return mDescriptor >= 0; }

private:
  int mDescriptor = -1;
};

} // namespace kit::files
