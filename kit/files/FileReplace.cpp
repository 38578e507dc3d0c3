#include "kit/files/FileReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kit::files
{
namespace
{
constexpr int kMaxSymlinkHops = 40; // as the kernel's own limit for one lookup
constexpr int kMaxTempNameAttempts = 100;
constexpr mode_t kNewFileMode = 0666; // the umask applies
constexpr const char* kTempInfix = ".tmp-";

std::string FolderOf(const std::string& path)
{
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Temporary names are "<name>.tmp-<pid>-<n>". A name whose process is gone was left by a write
// that was killed between naming its file and renaming it; it is removed.
void SweepLeftovers(const std::string& folder, const std::string& name)
{
  DIR* dir = opendir(folder.c_str());
  if (!dir)
    return;
  const std::string prefix = name + kTempInfix;
  while (const dirent* entry = readdir(dir))
  {
    const std::string candidate = entry->d_name;
    if (candidate.compare(0, prefix.size(), prefix) != 0)
      continue;
    char* end = nullptr;
    const long pid = std::strtol(candidate.c_str() + prefix.size(), &end, 10);
    if (pid <= 0 || pid > INT_MAX || *end != '-' || pid == getpid())
      continue;
    if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
      unlinkat(dirfd(dir), candidate.c_str(), 0);
  }
  closedir(dir);
}

bool WriteAll(int fd, const void* data, size_t size)
{
  const auto* bytes = static_cast<const unsigned char*>(data);
  size_t done = 0;
  while (done < size)
  {
    const ssize_t n = write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string TempName(const std::string& target, int attempt)
{
  return target + kTempInfix + std::to_string(getpid()) + "-" + std::to_string(attempt);
}

// Gives the written, unnamed file a temporary name beside the target. The name exists only
// between this call and the rename.
bool LinkUnnamed(int fd, const std::string& target, std::string& tempPath)
{
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < kMaxTempNameAttempts; ++attempt)
  {
    tempPath = TempName(target, attempt);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tempPath.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return true;
    if (errno != EEXIST)
      break;
  }
  tempPath.clear();
  return false;
}

// Where O_TMPFILE is not supported by the file system: a named temporary file from the start.
int CreateNamed(const std::string& target, std::string& tempPath)
{
  for (int attempt = 0; attempt < kMaxTempNameAttempts; ++attempt)
  {
    tempPath = TempName(target, attempt);
    const int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    if (fd >= 0)
      return fd;
    if (errno != EEXIST)
      break;
  }
  tempPath.clear();
  return -1;
}
} // namespace

std::string ResolveWriteTarget(const std::string& path)
{
  std::string target = path;
  for (int hop = 0; hop < kMaxSymlinkHops; ++hop)
  {
    struct stat info
    {
    };
    if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
      return target;
    std::string link(static_cast<size_t>(PATH_MAX), '\0');
    const ssize_t length = readlink(target.c_str(), link.data(), link.size());
    if (length <= 0 || static_cast<size_t>(length) >= link.size())
      return {};
    link.resize(static_cast<size_t>(length));
    target = link.front() == '/' ? link : FolderOf(target) + "/" + link;
  }
  return {};
}

bool ReplaceFile(const char* path, const void* data, size_t size)
{
  if (!path || !path[0])
    return false;
  const std::string target = ResolveWriteTarget(path);
  if (target.empty())
    return false;
  struct stat existing
  {
  };
  const bool exists = stat(target.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode))
    return false;
  const std::string folder = FolderOf(target);
  SweepLeftovers(folder, NameOf(target));

  std::string tempPath;
  // The unnamed file is named through /proc; without /proc it cannot be, so it is not used.
  int fd =
    access("/proc/self/fd", X_OK) == 0 ? open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kNewFileMode) : -1;
  const bool unnamed = fd >= 0;
  if (!unnamed)
    fd = CreateNamed(target, tempPath);
  if (fd < 0)
    return false;

  bool ok = (!exists || fchmod(fd, existing.st_mode & 07777) == 0) && WriteAll(fd, data, size) && fsync(fd) == 0;
  if (ok && unnamed)
    ok = LinkUnnamed(fd, target, tempPath);
  ok = close(fd) == 0 && ok;
  ok = ok && std::rename(tempPath.c_str(), target.c_str()) == 0;
  if (!ok)
  {
    if (!tempPath.empty())
      unlink(tempPath.c_str());
    return false;
  }
  // The new name is durable once the folder is flushed too.
  const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0)
  {
    fsync(folderFd);
    close(folderFd);
  }
  return true;
}

} // namespace kit::files
