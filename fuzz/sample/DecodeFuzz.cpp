// Any bytes through OndavelSample::Decode (format choice, the library decoders, the AIFF
// reader). Beyond the sanitizers' checks, the decoder contract must hold: a failure leaves the
// outputs alone, a success gives at least one frame and a finite rate above zero. The same
// bytes read in pieces give what Decode gives.
#include "instrument/sample/OndavelSample.h"
#include "kit/codec/Codec.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
class BytesSource final : public kit::codec::ByteSource
{
public:
  BytesSource(const uint8_t* data, size_t size)
    : mData(data)
    , mSize(size)
  {
  }
  uint64_t Size() const override { return mSize; }
  bool ReadAt(void* destination, size_t count, uint64_t offset) override
  {
    if (offset > mSize || count > mSize - offset)
      return false;
    std::memcpy(destination, mData + offset, count);
    return true;
  }

private:
  const uint8_t* mData;
  size_t mSize;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  constexpr float kUntouchedSample = 9.0f;
  constexpr double kUntouchedRate = -1.0;
  std::vector<float> out{kUntouchedSample};
  double rate = kUntouchedRate;
  const bool decoded = OndavelSample::Decode(data, size, out, rate);
  if (decoded)
  {
    if (out.empty() || !(rate > 0.0) || !std::isfinite(rate))
      __builtin_trap();
  }
  else if (out.size() != 1 || out[0] != kUntouchedSample || rate != kUntouchedRate)
  {
    __builtin_trap();
  }

  BytesSource source(data, size);
  std::vector<float> pieces;
  double piecesRate = 0.0;
  const bool inPieces = OndavelSample::DecodeInPieces(source, pieces, piecesRate);
  // Compared bit for bit: a float file's samples may be NaN, which no comparison of values equals.
  const bool sameSamples =
    pieces.size() == out.size() && std::memcmp(pieces.data(), out.data(), out.size() * sizeof(float)) == 0;
  if (inPieces != decoded || (decoded && (!sameSamples || piecesRate != rate)))
    __builtin_trap();
  return 0;
}
