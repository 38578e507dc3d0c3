// Whole-file reading and replacing writes of state chunks.
#include "instrument/OndavelFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>

namespace
{
// Attempts at a free temporary name before giving up (names collide only with leftovers of
// writes that were killed, or with another writer of the same target at the same moment).
constexpr int kMaxTempNameAttempts = 100;
constexpr mode_t kNewFileMode = 0666;   // as "wb" would create it; the umask applies

// Opens a new temporary file beside `path`; on success `tempPath` names it.
FILE* CreateTempBeside(const std::string& path, std::string& tempPath)
{
  for (int attempt = 0; attempt < kMaxTempNameAttempts; ++attempt)
  {
    tempPath = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    const int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    if (fd >= 0)
    {
      FILE* file = fdopen(fd, "wb");
      if (!file)
      {
        close(fd);
        unlink(tempPath.c_str());
      }
      return file;
    }
    if (errno != EEXIST)
      return nullptr;
  }
  return nullptr;
}
}  // namespace

bool OndavelWriteChunkToFile(const char* path, const iplug::IByteChunk& chunk)
{
  std::string tempPath;
  FILE* file = CreateTempBeside(path, tempPath);
  if (!file)
    return false;

  const size_t size = static_cast<size_t>(chunk.Size());
  bool ok = size == 0 || std::fwrite(chunk.GetData(), 1, size, file) == size;
  ok = std::fflush(file) == 0 && ok;
  ok = fsync(fileno(file)) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  if (!ok || std::rename(tempPath.c_str(), path) != 0)
  {
    unlink(tempPath.c_str());
    return false;
  }
  return true;
}

bool OndavelReadChunkFromFile(const char* path, iplug::IByteChunk& chunk)
{
  FILE* file = std::fopen(path, "rb");
  if (!file)
    return false;

  struct stat info {};
  bool ok = fstat(fileno(file), &info) == 0 && info.st_size >= 1 && info.st_size <= INT_MAX;
  iplug::IByteChunk contents;
  if (ok)
  {
    const int size = static_cast<int>(info.st_size);
    ok = contents.Resize(size) == size && std::fread(contents.GetData(), 1, static_cast<size_t>(size), file) == static_cast<size_t>(size);
  }
  std::fclose(file);
  if (ok)
    chunk = std::move(contents);
  return ok;
}
