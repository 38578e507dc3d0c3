#include "kit/iplug/IPlugProcessor.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace iplug
{
namespace
{
static_assert(kMaxNChannels <= 32, "connections are one bit per channel");

int ClampChannels(long n) { return n < 0 ? 0 : (n > kMaxNChannels ? kMaxNChannels : static_cast<int>(n)); }
} // namespace

IPlugProcessor::IPlugProcessor(const Config& config)
{
  // "inputs-outputs", e.g. "0-2"; a malformed text declares no channels.
  const char* text = config.channelIOStr ? config.channelIOStr : "";
  char* end = nullptr;
  const long nIn = std::strtol(text, &end, 10);
  if (end != text && *end == '-')
  {
    const char* outText = end + 1;
    const long nOut = std::strtol(outText, &end, 10);
    if (end != outText && *end == 0)
    {
      mMaxNChannels[kInput] = ClampChannels(nIn);
      mMaxNChannels[kOutput] = ClampChannels(nOut);
    }
  }
}

IPlugProcessor::~IPlugProcessor() = default;

int IPlugProcessor::NChannelsConnected(ERoute direction) const
{
  return std::popcount(mConnected[direction].load(std::memory_order_relaxed));
}

void IPlugProcessor::SetChannelConnections(ERoute direction, int idx, int n, bool connected)
{
  uint32_t mask = mConnected[direction].load(std::memory_order_relaxed);
  const long first = std::max(0L, static_cast<long>(idx));
  const long end = std::min(static_cast<long>(kMaxNChannels), static_cast<long>(idx) + n);
  for (long c = first; c < end; ++c)
  {
    const uint32_t bit = 1u << c;
    mask = connected ? (mask | bit) : (mask & ~bit);
  }
  mConnected[direction].store(mask, std::memory_order_relaxed);
}
} // namespace iplug
