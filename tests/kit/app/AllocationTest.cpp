// The device callback allocates nothing: a counting hook on operator new is armed while it
// runs, across buffer sizes that split blocks and that start new ones.
#include "HostFixture.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool tArmed = false;
thread_local int tAllocations = 0;
} // namespace

void* operator new(std::size_t size)
{
  if (tArmed)
    ++tAllocations;
  if (void* p = std::malloc(size ? size : 1))
    return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace apphosttest
{
namespace
{

TEST_F(HostTest, TheDeviceCallbackAllocatesNothing)
{
  IPlugAPPHost& host = StartHost();
  constexpr int kMaxFrames = 1000;
  std::vector<double> buffer(2 * kMaxFrames);
  for (int nFrames : {1, 63, 64, 65, 441, kMaxFrames})
  {
    tArmed = true;
    IPlugAPPHost::AudioCallback(buffer.data(), 2, nullptr, 0, nFrames, &host);
    tArmed = false;
  }
  EXPECT_EQ(tAllocations, 0);
  EXPECT_FALSE(mPlug->mBlockSizes.empty());
}

} // namespace
} // namespace apphosttest
