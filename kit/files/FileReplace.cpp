#include "kit/files/FileReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit::files
{
namespace
{
constexpr int kMaxSymlinkHops = 40; // as the kernel's own limit for one lookup
constexpr int kMaxTempNameAttempts = 100;
constexpr mode_t kNewFileMode = 0666; // the umask applies
// Temporary names are "<name>.saving-<pid>-<n>"; the writer locks the file before it names it.
constexpr std::string_view kTempInfix = ".saving-";
// Earlier writers named their files "<name>.tmp-<pid>-<n>" and took no lock: only their
// process being gone tells that such a file is a leftover.
constexpr std::string_view kUnlockedTempInfix = ".tmp-";

std::string FolderOf(const std::string& path)
{
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool IsDigits(std::string_view text)
{
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(c & 0xFF); });
}

// The writer's process id of a temporary name "<name><infix><pid>-<n>"; nothing for any other
// name.
std::optional<long> WriterOfTempName(std::string_view name, std::string_view infix)
{
  const size_t at = name.rfind(infix);
  if (at == std::string_view::npos || at == 0)
    return std::nullopt;
  const std::string_view rest = name.substr(at + infix.size());
  const size_t dash = rest.find('-');
  if (dash == std::string_view::npos || !IsDigits(rest.substr(0, dash)) || !IsDigits(rest.substr(dash + 1)))
    return std::nullopt;
  long pid = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + dash, pid);
  if (error != std::errc() || pid <= 0 || pid > INT_MAX)
    return std::nullopt;
  return pid;
}

// Removes the file when it is a regular file that no writer holds locked, and still the file of
// that name once the lock is taken.
void RemoveIfUnlocked(int folderFd, const char* name)
{
  int fd = openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && errno == EACCES)
    fd = openat(folderFd, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return;
  struct stat opened
  {
  };
  struct stat named
  {
  };
  if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(opened, named))
    unlinkat(folderFd, name, 0);
  close(fd);
}

// A write killed between naming its file and renaming it leaves the name; this removes every
// such name in the folder whose writer is gone, for whatever file it was meant. The lock, not
// the process id, tells a live writer: process ids are reused.
void SweepLeftovers(const std::string& folder)
{
  DIR* dir = opendir(folder.c_str());
  if (!dir)
    return;
  while (const dirent* entry = readdir(dir))
  {
    const std::string_view name = entry->d_name;
    if (WriterOfTempName(name, kTempInfix))
      RemoveIfUnlocked(dirfd(dir), entry->d_name);
    else if (const std::optional<long> pid = WriterOfTempName(name, kUnlockedTempInfix);
             pid && kill(static_cast<pid_t>(*pid), 0) != 0 && errno == ESRCH)
      RemoveIfUnlocked(dirfd(dir), entry->d_name);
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

void SyncFolder(const std::string& folder)
{
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0)
  {
    fsync(fd);
    close(fd);
  }
}

// The names of a file's extended attributes, listed by `list` (a listxattr call); none on a file
// system without them, nothing when they cannot be listed.
template <class List>
std::optional<std::vector<std::string>> AttributeNames(List list)
{
  const ssize_t size = list(nullptr, 0);
  if (size < 0)
    return errno == ENOTSUP ? std::make_optional(std::vector<std::string>()) : std::nullopt;
  std::string buffer(static_cast<size_t>(size), '\0');
  const ssize_t got = list(buffer.data(), buffer.size());
  if (got < 0)
    return std::nullopt;
  std::vector<std::string> names;
  for (size_t at = 0; at < static_cast<size_t>(got);)
  {
    const size_t end = buffer.find('\0', at);
    names.push_back(buffer.substr(at, end - at));
    at = end == std::string::npos ? buffer.size() : end + 1;
  }
  return names;
}

// One attribute's value, read by `get` (a getxattr call); nothing when it cannot be read.
template <class Get>
std::optional<std::string> AttributeValue(Get get)
{
  const ssize_t size = get(nullptr, 0);
  if (size < 0)
    return std::nullopt;
  std::string value(static_cast<size_t>(size), '\0');
  const ssize_t got = get(value.data(), value.size());
  if (got != size)
    return std::nullopt;
  return value;
}

// Gives the new file exactly the extended attributes of the file at path (its ACL among them):
// those it lacks or holds otherwise are set, those the old file did not have are removed.
bool CopyAttributes(const std::string& path, int fd)
{
  const auto wanted = AttributeNames([&](char* list, size_t size) { return llistxattr(path.c_str(), list, size); });
  const auto present = AttributeNames([&](char* list, size_t size) { return flistxattr(fd, list, size); });
  if (!wanted || !present)
    return false;
  for (const std::string& name : *present)
    if (std::find(wanted->begin(), wanted->end(), name) == wanted->end() && fremovexattr(fd, name.c_str()) != 0)
      return false;
  for (const std::string& name : *wanted)
  {
    const auto value =
      AttributeValue([&](void* data, size_t size) { return lgetxattr(path.c_str(), name.c_str(), data, size); });
    if (!value)
      return false;
    // Setting a value the new file already holds could still be refused (a security label).
    const auto held = AttributeValue([&](void* data, size_t size) { return fgetxattr(fd, name.c_str(), data, size); });
    if (held != value && fsetxattr(fd, name.c_str(), value->data(), value->size(), 0) != 0)
      return false;
  }
  return true;
}

// Gives the new file the owner, group, permissions and attributes of the existing one; false
// when one of them cannot be given.
bool CarryOver(int fd, const std::string& path, const struct stat& existing)
{
  struct stat made
  {
  };
  if (fstat(fd, &made) != 0)
    return false;
  if ((made.st_uid != existing.st_uid || made.st_gid != existing.st_gid) &&
      fchown(fd, existing.st_uid, existing.st_gid) != 0)
    return false;
  // After the owner: a change of owner clears the set-id bits.
  return fchmod(fd, existing.st_mode & 07777) == 0 && CopyAttributes(path, fd);
}

// Space for the new bytes is taken before the first of them overwrites an old one, so a full
// disk fails with the file unchanged; file systems that cannot reserve space are written as
// they are.
bool Reserve(int fd, size_t size)
{
  return size == 0 || fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0 || errno == EOPNOTSUPP ||
         errno == ENOSYS;
}

// Writes the existing file's own inode: its owner, attributes and links stay as they are.
bool WriteInPlace(const std::string& target, const struct stat& existing, const void* data, size_t size)
{
  const int fd = open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return false;
  struct stat opened
  {
  };
  const bool ok = fstat(fd, &opened) == 0 && SameFile(opened, existing) && Reserve(fd, size) &&
                  WriteAll(fd, data, size) && ftruncate(fd, static_cast<off_t>(size)) == 0 && fsync(fd) == 0;
  return close(fd) == 0 && ok;
}

// The new file while it is written: unnamed where the file system allows, else named beside the
// target from the start; locked by its writer before it has a name, until it is renamed or gone.
class TempFile
{
public:
  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() { Discard(); }

  bool Create(const std::string& folder, const std::string& target)
  {
    // The unnamed file is named through /proc; without /proc it cannot be, so it is not used.
    if (access("/proc/self/fd", X_OK) == 0)
      mFd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kNewFileMode);
    if (mFd >= 0)
    {
      flock(mFd, LOCK_EX); // a file system without locks has sweepers that cannot lock either
      return true;
    }
    return CreateNamed(target);
  }

  int Descriptor() const { return mFd; }

  // Names the file, when it has no name yet, and renames it over the target.
  bool Commit(const std::string& target)
  {
    if (mPath.empty() && !LinkUnnamed(target))
      return false;
    if (std::rename(mPath.c_str(), target.c_str()) != 0)
      return false;
    mPath.clear();
    // The bytes were flushed before the rename; the lock goes with the descriptor.
    close(mFd);
    mFd = -1;
    return true;
  }

  void Discard()
  {
    if (!mPath.empty())
      unlink(mPath.c_str());
    mPath.clear();
    if (mFd >= 0)
      close(mFd);
    mFd = -1;
  }

private:
  static std::string TempName(const std::string& target, int attempt)
  {
    return target + std::string(kTempInfix) + std::to_string(getpid()) + "-" + std::to_string(attempt);
  }

  bool LinkUnnamed(const std::string& target)
  {
    const std::string self = "/proc/self/fd/" + std::to_string(mFd);
    for (int attempt = 0; attempt < kMaxTempNameAttempts; ++attempt)
    {
      const std::string name = TempName(target, attempt);
      if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
      {
        mPath = name;
        return true;
      }
      if (errno != EEXIST)
        break;
    }
    return false;
  }

  // A named file is unlocked for a moment after its creation, and a sweeper may take it then;
  // the name is kept only when it still names the file once it is locked.
  bool CreateNamed(const std::string& target)
  {
    for (int attempt = 0; attempt < kMaxTempNameAttempts; ++attempt)
    {
      const std::string name = TempName(target, attempt);
      const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
      if (fd < 0 && errno == EEXIST)
        continue;
      if (fd < 0)
        return false;
      flock(fd, LOCK_EX);
      struct stat opened
      {
      };
      struct stat named
      {
      };
      if (fstat(fd, &opened) == 0 && stat(name.c_str(), &named) == 0 && SameFile(opened, named))
      {
        mFd = fd;
        mPath = name;
        return true;
      }
      close(fd);
    }
    return false;
  }

  int mFd = -1;
  std::string mPath; // empty while the file has no name
};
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
  SweepLeftovers(folder);

  // A new file under one name would leave the other links with the old bytes.
  if (exists && existing.st_nlink > 1)
    return WriteInPlace(target, existing, data, size);
  TempFile temp;
  if (!temp.Create(folder, target))
    return false;
  if (exists && !CarryOver(temp.Descriptor(), target, existing))
  {
    temp.Discard();
    return WriteInPlace(target, existing, data, size);
  }
  if (!WriteAll(temp.Descriptor(), data, size) || fsync(temp.Descriptor()) != 0 || !temp.Commit(target))
    return false;
  // The new name is durable once the folder is flushed too.
  SyncFolder(folder);
  return true;
}

} // namespace kit::files
