// A counting hook on operator new and, in builds with ONDAVEL_COUNT_MALLOC (no sanitizer owns
// malloc), on malloc and its relatives: the allocations and the bytes they asked for. Link
// AllocationHook.cpp into the test program; it counts only on the thread that armed it and
// only while armed. Code loaded into the program (a plug-in's shared object) allocates through
// the same hooks.
#pragma once

#include <cstddef>

namespace test_support
{
// Counts the allocations made on this thread while it lives.
class CountAllocations
{
public:
  CountAllocations();
  ~CountAllocations();
  CountAllocations(const CountAllocations&) = delete;
  CountAllocations& operator=(const CountAllocations&) = delete;

  // Stops counting and returns the count.
  int Stop();
  // The bytes asked for so far: an upper bound of what the counted code held at once.
  std::size_t Bytes() const;
};

// True where malloc, calloc and realloc count too.
constexpr bool kCountsMalloc =
#ifdef ONDAVEL_COUNT_MALLOC
  true;
#else
  false;
#endif
} // namespace test_support
