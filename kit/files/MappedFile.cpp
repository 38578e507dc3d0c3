#include "kit/files/MappedFile.h"

#include "kit/files/WholeFile.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace kit::files
{
namespace
{

// Mappings the SIGBUS handler knows, as plain atomics it may read: begin, end, cut.
constexpr int kMaxMappings = 16;
constexpr uintptr_t kClaimed = 1;

struct Guarded
{
  std::atomic<uintptr_t> begin{0};
  std::atomic<uintptr_t> end{0};
  std::atomic<bool> truncated{false};
};

Guarded gGuarded[kMaxMappings];
std::mutex gSlotsMutex;
struct sigaction gPreviousAction
{
};

void OnBusError(int signal, siginfo_t* info, void* context)
{
  const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
  for (Guarded& guarded : gGuarded)
  {
    const uintptr_t begin = guarded.begin.load(std::memory_order_acquire);
    const uintptr_t end = guarded.end.load(std::memory_order_acquire);
    if (begin == 0 || address < begin || address >= end)
      continue;
    // Zeros over the rest of the mapping: the faulting read is retried and finds them.
    const uintptr_t page = address & ~(static_cast<uintptr_t>(sysconf(_SC_PAGESIZE)) - 1);
    if (mmap(reinterpret_cast<void*>(page), end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) ==
        MAP_FAILED)
      break;
    guarded.truncated.store(true, std::memory_order_release);
    return;
  }
  // Not ours: as if this handler were not there.
  if (gPreviousAction.sa_flags & SA_SIGINFO)
  {
    gPreviousAction.sa_sigaction(signal, info, context);
    return;
  }
  if (gPreviousAction.sa_handler != SIG_DFL && gPreviousAction.sa_handler != SIG_IGN)
  {
    gPreviousAction.sa_handler(signal);
    return;
  }
  // The default action: returning retries the access, which faults again and ends the program.
  struct sigaction fallback
  {
  };
  fallback.sa_handler = SIG_DFL;
  sigaction(SIGBUS, &fallback, nullptr);
}

void InstallHandlerOnce()
{
  static std::once_flag installed;
  std::call_once(installed, [] {
    struct sigaction action
    {
    };
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &gPreviousAction);
  });
}

} // namespace

bool MappedFile::Map(const char* path, uint64_t maxBytes)
{
  RegularFile& file = mFile;
  if (!file.Open(path, maxBytes))
  {
    mError = file.Error();
    return false;
  }
  if (file.Size() == 0)
    return true;
  if (file.Size() > SIZE_MAX)
  {
    mError = std::string("cannot read '") + path + "': the file is too large";
    return false;
  }
  {
    const std::lock_guard<std::mutex> lock(gSlotsMutex);
    for (int slot = 0; slot < kMaxMappings && mSlot < 0; ++slot)
      if (gGuarded[slot].end.load(std::memory_order_relaxed) == 0)
      {
        // Claimed by an end that no mapping has: the range stays empty until it is set.
        gGuarded[slot].end.store(kClaimed, std::memory_order_release);
        mSlot = slot;
      }
  }
  if (mSlot < 0)
  {
    mError = std::string("cannot read '") + path + "': too many files mapped at once";
    return false;
  }
  InstallHandlerOnce();
  mSize = static_cast<size_t>(file.Size());
  void* mapped = mmap(nullptr, mSize, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.Descriptor(), 0);
  if (mapped == MAP_FAILED)
  {
    mError = std::string("cannot read '") + path + "': " + std::strerror(errno);
    mSize = 0;
    const std::lock_guard<std::mutex> lock(gSlotsMutex);
    gGuarded[mSlot].end.store(0, std::memory_order_release);
    mSlot = -1;
    return false;
  }
  mData = static_cast<const unsigned char*>(mapped);
  Guarded& guarded = gGuarded[mSlot];
  guarded.truncated.store(false, std::memory_order_relaxed);
  guarded.begin.store(reinterpret_cast<uintptr_t>(mData), std::memory_order_release);
  guarded.end.store(reinterpret_cast<uintptr_t>(mData) + mSize, std::memory_order_release);
  return true;
}

bool MappedFile::Truncated() const
{
  return (mSlot >= 0 && gGuarded[mSlot].truncated.load(std::memory_order_acquire)) || !mFile.SizeUnchanged();
}

MappedFile::~MappedFile()
{
  if (mData == nullptr)
    return;
  // The range is emptied (end first) before the addresses can be mapped again by anyone.
  {
    const std::lock_guard<std::mutex> lock(gSlotsMutex);
    gGuarded[mSlot].end.store(kClaimed, std::memory_order_release);
    gGuarded[mSlot].begin.store(0, std::memory_order_release);
  }
  munmap(const_cast<unsigned char*>(mData), mSize);
  const std::lock_guard<std::mutex> lock(gSlotsMutex);
  gGuarded[mSlot].end.store(0, std::memory_order_release);
}

} // namespace kit::files
