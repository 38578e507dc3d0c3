// Rendering allocates nothing. A counting hook on operator new (and, outside sanitizer builds,
// on malloc and its relatives) is armed only while ProcessBlock runs, on this thread.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "tests/support/InstrumentTestSupport.h"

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

void CountAllocation()
{
  if (tArmed)
    ++tAllocations;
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
}  // namespace

void* operator new(std::size_t size)
{
  CountAllocation();
  if (void* p = UncountedMalloc(size ? size : 1))
    return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
  CountAllocation();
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
  CountAllocation();
  return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t n, std::size_t size)
{
  CountAllocation();
  return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, std::size_t size)
{
  CountAllocation();
  return __libc_realloc(p, size);
}
extern "C" void* aligned_alloc(std::size_t alignment, std::size_t size)
{
  CountAllocation();
  return __libc_memalign(alignment, size);
}
#endif

namespace
{
using namespace ondavel_test;

TEST(Allocation, RenderingAllocatesNothing)
{
  TestInstrument t;
  ASSERT_TRUE(PublishSine(t.plug));
  SetParam(t.plug, kVolume, 100);
  SetParam(t.plug, kCh2Volume, 100);
  SetParam(t.plug, kCh2Density, 120);
  SetParam(t.plug, kCh2Doubling, 100);

  constexpr int kLargest = 10000;
  std::vector<double> left(kLargest), right(kLargest);
  double* outputs[2] = {left.data(), right.data()};
  for (int nFrames : {1, 64, 4096, 10000})
  {
    SCOPED_TRACE(nFrames);
    for (int repeat = 0; repeat < 8; ++repeat)
    {
      tAllocations = 0;
      tArmed = true;
      t.plug.ProcessBlock(nullptr, outputs, nFrames);
      tArmed = false;
      EXPECT_EQ(tAllocations, 0);
    }
  }
}

// The hooks themselves work: each allocation while armed counts once, at every optimisation
// level (the pointers escape, so no allocation may be left out).
void* volatile gEscaped = nullptr;

TEST(Allocation, HookCountsWhileArmed)
{
  tAllocations = 0;
  tArmed = true;
  auto* made = new std::vector<int>(10);
  tArmed = false;
  gEscaped = made;
  delete made;
  EXPECT_EQ(tAllocations, 2) << "the vector and its elements";
#ifdef ONDAVEL_COUNT_MALLOC
  tAllocations = 0;
  tArmed = true;
  void* p = std::malloc(16);
  gEscaped = p;
  p = std::realloc(p, 4096);
  gEscaped = p;
  void* q = std::calloc(4, 8);
  gEscaped = q;
  tArmed = false;
  std::free(p);
  std::free(q);
  EXPECT_EQ(tAllocations, 3) << "malloc, realloc and calloc";
#endif
}
}  // namespace
