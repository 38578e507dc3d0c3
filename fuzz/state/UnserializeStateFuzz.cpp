// UnserializeState on arbitrary bytes. Besides the sanitizers' checks: after any read every
// parameter holds a finite value inside its range, the texts stay within their bounds, and the
// result is the chunk's size, -1, or a position inside the chunk.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "instrument/Ondavel.h"

namespace
{
constexpr int kMaxUIStateTextBytes = 0xFFFFF;
constexpr int kMaxSamplePathBytes = 0x1FFF;

Ondavel& Instrument()
{
  static std::unique_ptr<iplug::IPlugAPIBase> plug = [] {
    std::unique_ptr<iplug::IPlugAPIBase> made(iplug::MakePlug({}));
    made->OnParamReset(iplug::kReset);
    return made;
  }();
  return static_cast<Ondavel&>(*plug);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > static_cast<size_t>(INT32_MAX))
    return 0;
  iplug::IByteChunk chunk;
  if (size > 0 && chunk.PutBytes(data, static_cast<int>(size)) < 0)
    return 0;
  Ondavel& plug = Instrument();
  const int result = plug.UnserializeState(chunk, 0);
  if (result != -1 && (result < 0 || result > chunk.Size()))
    std::abort();
  for (int i = 0; i < kNumParams; ++i)
  {
    const iplug::IParam& p = *plug.GetParam(i);
    if (!std::isfinite(p.Value()) || p.Value() < p.GetMin() || p.Value() > p.GetMax())
      std::abort();
  }
  if (plug.mUIStateText.GetLength() > kMaxUIStateTextBytes || plug.mSamplePath.GetLength() > kMaxSamplePathBytes)
    std::abort();
  return 0;
}
