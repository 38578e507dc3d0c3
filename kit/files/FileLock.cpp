#include "kit/files/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace kit::files
{
namespace
{
constexpr auto kRetryInterval = std::chrono::milliseconds(5);
constexpr mode_t kLockFileMode = 0666; // the umask applies
} // namespace

FileLock::FileLock(const std::string& lockPath)
{
  const int fd =
    open(lockPath.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, kLockFileMode);
  if (fd < 0)
    return;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMaxWaitMs);
  while (flock(fd, LOCK_EX | LOCK_NB) != 0)
  {
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= giveUp)
    {
      close(fd);
      return;
    }
    std::this_thread::sleep_for(kRetryInterval);
  }
  mDescriptor = fd;
}

FileLock::~FileLock()
{
  if (mDescriptor >= 0)
    close(mDescriptor);
}

} // namespace kit::files
