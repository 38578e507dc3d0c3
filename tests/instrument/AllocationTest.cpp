// Rendering allocates nothing: the counting hooks of tests/support/AllocationHook.h are armed
// only while ProcessBlock runs, on this thread.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "tests/support/AllocationHook.h"
#include "tests/support/InstrumentTestSupport.h"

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
      test_support::CountAllocations allocations;
      t.plug.ProcessBlock(nullptr, outputs, nFrames);
      EXPECT_EQ(allocations.Stop(), 0);
    }
  }
}

// The hooks themselves work: each allocation while armed counts once, at every optimisation
// level (the pointers escape, so no allocation may be left out).
void* volatile gEscaped = nullptr;

TEST(Allocation, HookCountsWhileArmed)
{
  {
    test_support::CountAllocations allocations;
    auto* made = new std::vector<int>(10);
    gEscaped = made;
    EXPECT_EQ(allocations.Stop(), 2) << "the vector and its elements";
    delete made;
  }
  if constexpr (test_support::kCountsMalloc)
  {
    test_support::CountAllocations allocations;
    void* p = std::malloc(16);
    gEscaped = p;
    p = std::realloc(p, 4096);
    gEscaped = p;
    void* q = std::calloc(4, 8);
    gEscaped = q;
    EXPECT_EQ(allocations.Stop(), 3) << "malloc, realloc and calloc";
    std::free(p);
    std::free(q);
  }
}
} // namespace
