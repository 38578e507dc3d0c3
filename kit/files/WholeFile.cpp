#include "kit/files/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

namespace kit::files
{
namespace
{
const char* KindOf(mode_t mode)
{
  if (S_ISDIR(mode))
    return "a folder";
  if (S_ISFIFO(mode))
    return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode))
    return "a device";
  if (S_ISSOCK(mode))
    return "a socket";
  return "not a regular file";
}
} // namespace

RegularFile::~RegularFile()
{
  if (mDescriptor >= 0)
    close(mDescriptor);
}

bool RegularFile::Fail(const char* path, const std::string& reason)
{
  if (mDescriptor >= 0)
    close(mDescriptor);
  mDescriptor = -1;
  mSize = 0;
  mError = std::string("cannot read '") + path + "': " + reason;
  return false;
}

bool RegularFile::Open(const char* path, uint64_t maxBytes)
{
  if (mDescriptor >= 0)
    close(mDescriptor);
  mDescriptor = -1;
  mMissing = false;
  mError.clear();
  if (!path || !path[0])
    return Fail("", "no path");
  // Without O_NONBLOCK, opening a FIFO waits for a writer, for good.
  mDescriptor = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (mDescriptor < 0)
  {
    const int error = errno;
    mMissing = error == ENOENT;
    return Fail(path, std::strerror(error));
  }
  struct stat info
  {
  };
  if (fstat(mDescriptor, &info) != 0)
    return Fail(path, std::strerror(errno));
  if (!S_ISREG(info.st_mode))
    return Fail(path, std::string("it is ") + KindOf(info.st_mode) + ", not a file");
  if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > maxBytes)
    return Fail(path, "the file is too large (" + std::to_string(info.st_size) + " bytes, at most " +
                        std::to_string(maxBytes) + ")");
  const int flags = fcntl(mDescriptor, F_GETFL);
  if (flags < 0 || fcntl(mDescriptor, F_SETFL, flags & ~O_NONBLOCK) != 0)
    return Fail(path, std::strerror(errno));
  mSize = static_cast<uint64_t>(info.st_size);
  return true;
}

bool RegularFile::ReadAt(void* destination, size_t count, uint64_t offset)
{
  auto* bytes = static_cast<unsigned char*>(destination);
  size_t done = 0;
  while (done < count)
  {
    const ssize_t n = pread(mDescriptor, bytes + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool RegularFile::SizeUnchanged() const
{
  struct stat info
  {
  };
  return mDescriptor >= 0 && fstat(mDescriptor, &info) == 0 && static_cast<uint64_t>(info.st_size) == mSize;
}

bool ReadWholeFile(const char* path, uint64_t maxBytes, std::string& bytes, std::string& error)
{
  RegularFile file;
  if (!file.Open(path, maxBytes))
  {
    error = file.Missing() ? std::string() : file.Error();
    return false;
  }
  std::string contents;
  try
  {
    contents.resize(static_cast<size_t>(file.Size()));
  }
  catch (const std::exception&)
  {
    error = std::string("cannot read '") + path + "': out of memory";
    return false;
  }
  if (!file.ReadAt(contents.data(), contents.size(), 0))
  {
    error = std::string("cannot read '") + path + "': it read shorter than its size";
    return false;
  }
  bytes = std::move(contents);
  return true;
}

} // namespace kit::files
