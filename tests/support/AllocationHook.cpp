// The counting hooks of AllocationHook.h: the replaced operator new takes its memory from
// malloc, so free is the matching release.
#include "tests/support/AllocationHook.h"

#include <cstdlib>
#include <new>

#ifdef ONDAVEL_COUNT_MALLOC
// glibc's own entry points, which the replacements below forward to.
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void* __libc_memalign(std::size_t, std::size_t);
#endif

namespace
{
thread_local bool tArmed = false;
thread_local int tAllocations = 0;
thread_local std::size_t tBytes = 0;

void CountAllocation(std::size_t bytes)
{
  if (!tArmed)
    return;
  ++tAllocations;
  tBytes += bytes;
}

// The memory under operator new, taken without passing the malloc hook: one allocation
// counts once, however the compiler inlines the hooks into each other.
void* UncountedMalloc(std::size_t size)
{
#ifdef ONDAVEL_COUNT_MALLOC
  return __libc_malloc(size);
#else
  return std::malloc(size);
#endif
}
} // namespace

void* operator new(std::size_t size)
{
  CountAllocation(size);
  if (void* p = UncountedMalloc(size ? size : 1))
    return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
  CountAllocation(size);
  return UncountedMalloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

#ifdef ONDAVEL_COUNT_MALLOC
extern "C" void* malloc(std::size_t size)
{
  CountAllocation(size);
  return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t n, std::size_t size)
{
  CountAllocation(n * size);
  return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, std::size_t size)
{
  CountAllocation(size);
  return __libc_realloc(p, size);
}
extern "C" void* aligned_alloc(std::size_t alignment, std::size_t size)
{
  CountAllocation(size);
  return __libc_memalign(alignment, size);
}
#endif

namespace test_support
{
CountAllocations::CountAllocations()
{
  tAllocations = 0;
  tBytes = 0;
  tArmed = true;
}

CountAllocations::~CountAllocations() { tArmed = false; }

int CountAllocations::Stop()
{
  tArmed = false;
  return tAllocations;
}

std::size_t CountAllocations::Bytes() const { return tBytes; }
} // namespace test_support
