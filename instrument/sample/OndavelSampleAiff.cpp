// The AIFF and AIFF-C reader: walks the chunks of a file, takes the format from the last COMM
// chunk and the samples from the last usable SSND chunk, and mixes the channels down to mono.
// The file is read in pieces (chunk headers, then the samples a stretch of frames at a time),
// so a file on disk is never held whole. Every read stays inside the file: a chunk is read only
// when it ends within its size, and the frame count never exceeds what the SSND region holds.
#include "instrument/sample/OndavelLargeBuffer.h"
#include "instrument/sample/OndavelMixDown.h"
#include "instrument/sample/OndavelSample.h"
#include "kit/codec/Codec.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

namespace
{

using ondavel_sample::kMaxDecodedFrames;
using ondavel_sample::MixDownFrame;

constexpr uint64_t kMinAiffBytes = 20;
constexpr size_t kFormTypeOffset = 8;
constexpr uint64_t kFirstChunkOffset = 12;
constexpr uint64_t kChunkHeaderBytes = 8;

// COMM, offsets from the chunk header's start.
constexpr uint32_t kCommMinDataBytes = 18;
constexpr uint32_t kCommWithIdMinDataBytes = 22;
constexpr size_t kCommBytes = kChunkHeaderBytes + kCommMinDataBytes;
constexpr size_t kCommWithIdBytes = kChunkHeaderBytes + kCommWithIdMinDataBytes;
constexpr size_t kCommChannelsOffset = 8;
constexpr size_t kCommFramesOffset = 10;
constexpr size_t kCommBitsOffset = 14;
constexpr size_t kCommRateOffset = 16;
constexpr size_t kCommCompressionOffset = 26;

// SSND: a data offset and a block size precede the samples.
constexpr uint32_t kSsndPreambleBytes = 8;
constexpr size_t kSsndDataOffsetOffset = 8;
constexpr size_t kSsndSamplesOffset = 16;

// Samples are read a stretch of about this many bytes at a time (at least one frame).
constexpr size_t kSamplePieceBytes = 64 * 1024;

// 80-bit extended: 15-bit exponent biased by 16383, 64-bit mantissa whose integer bit is
// explicit, so the value is mantissa * 2^(exponent - 16383 - 63).
constexpr int kExtendedExponentShift = 16383 + 63;
constexpr unsigned kExtendedSpecialExponent = 0x7FFF;
constexpr unsigned char kExtendedSignBit = 0x80;
constexpr unsigned char kExtendedExponentHighMask = 0x7F;

constexpr unsigned kBitsPerByte = 8;

enum class AiffEncoding
{
  kBigEndianInteger,
  kLittleEndianInteger,
  kFloat32,
  kFloat64,
};

struct CompressionId
{
  char id[5];
  AiffEncoding encoding;
};

constexpr CompressionId kCompressionIds[] = {
  {"NONE", AiffEncoding::kBigEndianInteger},
  {"twos", AiffEncoding::kBigEndianInteger},
  {"in24", AiffEncoding::kBigEndianInteger},
  {"in32", AiffEncoding::kBigEndianInteger},
  {"sowt", AiffEncoding::kLittleEndianInteger},
  {"SOWT", AiffEncoding::kLittleEndianInteger},
  {"23ni", AiffEncoding::kLittleEndianInteger},
  {"42ni", AiffEncoding::kLittleEndianInteger},
  {"fl32", AiffEncoding::kFloat32},
  {"FL32", AiffEncoding::kFloat32},
  {"fl64", AiffEncoding::kFloat64},
  {"FL64", AiffEncoding::kFloat64},
};

uint64_t ReadBigEndian(const unsigned char* bytes, unsigned count)
{
  uint64_t value = 0;
  for (unsigned i = 0; i < count; ++i)
    value = (value << kBitsPerByte) | bytes[i];
  return value;
}

uint64_t ReadLittleEndian(const unsigned char* bytes, unsigned count)
{
  uint64_t value = 0;
  for (unsigned i = count; i > 0; --i)
    value = (value << kBitsPerByte) | bytes[i - 1];
  return value;
}

double ExtendedToDouble(const unsigned char* bytes)
{
  const unsigned exponent = ((bytes[0] & kExtendedExponentHighMask) << kBitsPerByte) | bytes[1];
  const uint64_t mantissa = ReadBigEndian(bytes + 2, 8);
  if (exponent == kExtendedSpecialExponent || (exponent == 0 && mantissa == 0))
    return 0.0;
  const double magnitude =
    std::ldexp(static_cast<double>(mantissa), static_cast<int>(exponent) - kExtendedExponentShift);
  return (bytes[0] & kExtendedSignBit) != 0 ? -magnitude : magnitude;
}

// One sample, exactly, as a double; the width always comes from the COMM sample size.
struct SampleConverter
{
  AiffEncoding encoding;
  unsigned bits;
  unsigned bytes;
  double integerScale; // 2^-(bits - 1)

  double operator()(const unsigned char* sample) const
  {
    switch (encoding)
    {
      case AiffEncoding::kFloat32:
        return static_cast<double>(std::bit_cast<float>(static_cast<uint32_t>(ReadBigEndian(sample, 4))));
      case AiffEncoding::kFloat64: return std::bit_cast<double>(ReadBigEndian(sample, 8));
      case AiffEncoding::kBigEndianInteger:
      case AiffEncoding::kLittleEndianInteger: break;
    }
    const uint64_t raw =
      encoding == AiffEncoding::kBigEndianInteger ? ReadBigEndian(sample, bytes) : ReadLittleEndian(sample, bytes);
    const unsigned unused = 32 - bits;
    const int32_t value = static_cast<int32_t>(static_cast<uint32_t>(raw) << unused) >> unused;
    return static_cast<double>(value) * integerScale;
  }
};

struct AiffWalk
{
  bool isAifc = false;
  bool haveComm = false;
  bool badCompression = false;
  unsigned channels = 0;
  uint32_t commFrames = 0;
  unsigned bits = 0;
  double rate = 0.0;
  AiffEncoding encoding = AiffEncoding::kBigEndianInteger;
  bool haveRegion = false;
  uint64_t regionStart = 0;
  uint32_t regionLength = 0;
};

bool LookUpCompression(const unsigned char* id, AiffEncoding& encoding)
{
  for (const CompressionId& entry : kCompressionIds)
  {
    if (std::memcmp(id, entry.id, 4) == 0)
    {
      encoding = entry.encoding;
      return true;
    }
  }
  return false;
}

void ReadComm(const unsigned char* chunk, uint32_t dataSize, AiffWalk& walk)
{
  walk.channels = static_cast<unsigned>(ReadBigEndian(chunk + kCommChannelsOffset, 2));
  walk.commFrames = static_cast<uint32_t>(ReadBigEndian(chunk + kCommFramesOffset, 4));
  walk.bits = static_cast<unsigned>(ReadBigEndian(chunk + kCommBitsOffset, 2));
  walk.rate = ExtendedToDouble(chunk + kCommRateOffset);
  walk.haveComm = true;
  if (walk.isAifc && dataSize >= kCommWithIdMinDataBytes)
    walk.badCompression = !LookUpCompression(chunk + kCommCompressionOffset, walk.encoding);
}

void ReadSsnd(const unsigned char* chunk, uint64_t chunkStart, uint32_t dataSize, AiffWalk& walk)
{
  const uint64_t dataOffset = ReadBigEndian(chunk + kSsndDataOffsetOffset, 4);
  if (dataOffset + kSsndPreambleBytes > dataSize)
    return;
  walk.haveRegion = true;
  walk.regionStart = chunkStart + kSsndSamplesOffset + dataOffset;
  walk.regionLength = static_cast<uint32_t>(dataSize - kSsndPreambleBytes - dataOffset);
}

// False as soon as an AIFF-C compression id is outside the table, or a read fails.
bool WalkChunks(kit::codec::PieceReader& pieces, AiffWalk& walk)
{
  const uint64_t size = pieces.Size();
  uint64_t offset = kFirstChunkOffset;
  while (offset + kChunkHeaderBytes <= size)
  {
    const unsigned char* header = pieces.Piece(offset, kChunkHeaderBytes);
    if (!header)
      return false;
    const uint32_t dataSize = static_cast<uint32_t>(ReadBigEndian(header + 4, 4));
    if (offset + kChunkHeaderBytes + dataSize > size)
      break;
    if (std::memcmp(header, "COMM", 4) == 0 && dataSize >= kCommMinDataBytes)
    {
      const size_t bytes = walk.isAifc && dataSize >= kCommWithIdMinDataBytes ? kCommWithIdBytes : kCommBytes;
      const unsigned char* chunk = pieces.Piece(offset, bytes);
      if (!chunk)
        return false;
      ReadComm(chunk, dataSize, walk);
      if (walk.badCompression)
        return false;
    }
    else if (std::memcmp(header, "SSND", 4) == 0 && dataSize >= kSsndPreambleBytes)
    {
      const unsigned char* chunk = pieces.Piece(offset, kSsndSamplesOffset);
      if (!chunk)
        return false;
      ReadSsnd(chunk, offset, dataSize, walk);
    }
    offset += kChunkHeaderBytes + dataSize + (dataSize & 1u);
  }
  return true;
}

bool FormatIsUsable(const AiffWalk& walk)
{
  if (!walk.haveComm || !walk.haveRegion || walk.channels == 0 || walk.bits == 0)
    return false;
  // An extended value beyond a double's range converts to infinity: refused like 0x7FFF.
  if (!(walk.rate > 0.0) || !std::isfinite(walk.rate))
    return false;
  switch (walk.encoding)
  {
    case AiffEncoding::kFloat32: return walk.bits == 32;
    case AiffEncoding::kFloat64: return walk.bits == 64;
    case AiffEncoding::kBigEndianInteger:
    case AiffEncoding::kLittleEndianInteger:
      return walk.bits == 8 || walk.bits == 16 || walk.bits == 24 || walk.bits == 32;
  }
  return false;
}

} // namespace

bool OndavelSample::DecodeAiffFrom(kit::codec::ByteSource& source, std::vector<float>& out, double& sampleRate)
{
  if (source.Size() < kMinAiffBytes)
    return false;
  try
  {
    kit::codec::PieceReader pieces(source);
    const unsigned char* head = pieces.Piece(0, kFirstChunkOffset);
    if (!head)
      return false;
    AiffWalk walk;
    walk.isAifc = std::memcmp(head + kFormTypeOffset, "AIFC", 4) == 0;
    if (!WalkChunks(pieces, walk) || !FormatIsUsable(walk))
      return false;

    const unsigned bytesPerSample = (walk.bits + kBitsPerByte - 1) / kBitsPerByte;
    const size_t bytesPerFrame = static_cast<size_t>(bytesPerSample) * walk.channels;
    const size_t available = walk.regionLength / bytesPerFrame;
    const size_t frames = walk.commFrames >= 1 && walk.commFrames <= available ? walk.commFrames : available;
    if (frames == 0 || frames > kMaxDecodedFrames)
      return false;

    std::vector<float> mono;
    if (!ondavel_sample::ReserveSamples(mono, frames))
      return false;
    mono.resize(frames);
    const SampleConverter convert{walk.encoding, walk.bits, bytesPerSample,
                                  std::ldexp(1.0, 1 - static_cast<int>(walk.bits))};
    const size_t pieceFrames = std::max<size_t>(1, kSamplePieceBytes / bytesPerFrame);
    for (size_t first = 0; first < frames; first += pieceFrames)
    {
      const size_t count = std::min(pieceFrames, frames - first);
      const unsigned char* frame = pieces.Piece(walk.regionStart + first * bytesPerFrame, count * bytesPerFrame);
      if (!frame)
        return false;
      for (size_t f = first; f < first + count; ++f, frame += bytesPerFrame)
        mono[f] = MixDownFrame(walk.channels, [&](unsigned c) { return convert(frame + c * bytesPerSample); });
    }
    out = std::move(mono);
    sampleRate = walk.rate;
    return true;
  }
  catch (const std::bad_alloc&)
  {
    return false;
  }
}
