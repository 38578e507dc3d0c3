#include "kit/codec/RiffChunkFilter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kit::codec
{
namespace
{

constexpr size_t kIdBytes = 4;
constexpr uint64_t kChunkHeaderBytes = 8;
constexpr uint64_t kFirstChunkOffset = 12;
constexpr uint32_t kSizeFromDs64 = 0xFFFFFFFF;
constexpr size_t kDs64DataSizeOffset = 8; // after the 64-bit RIFF size
constexpr size_t kDs64MinBytes = 16;
constexpr char kHiddenId[] = "JUNK";
constexpr const char* kNeededIds[] = {"fmt ", "fact", "data", "ds64"};

uint64_t ReadUnsigned(const unsigned char* bytes, size_t count, bool bigEndian)
{
  uint64_t value = 0;
  for (size_t i = 0; i < count; ++i)
    value |= static_cast<uint64_t>(bytes[bigEndian ? i : count - 1 - i]) << (8 * (count - 1 - i));
  return value;
}

bool IsNeeded(const unsigned char* id)
{
  return std::any_of(std::begin(kNeededIds), std::end(kNeededIds),
                     [id](const char* needed) { return std::memcmp(id, needed, kIdBytes) == 0; });
}

} // namespace

RiffChunkFilter::RiffChunkFilter(ByteSource& source)
  : mStream(source)
{
  PieceReader pieces(source);
  const uint64_t size = pieces.Size();
  const unsigned char* header = pieces.Piece(0, kFirstChunkOffset);
  if (!header)
  {
    mWalkFailed = pieces.Failed();
    return;
  }
  const bool bigEndian = std::memcmp(header, "RIFX", kIdBytes) == 0;
  const bool rf64 = std::memcmp(header, "RF64", kIdBytes) == 0;
  if (!bigEndian && !rf64 && std::memcmp(header, "RIFF", kIdBytes) != 0)
    return; // Wave64 has chunks of another shape; it is shown as it is
  uint64_t ds64DataSize = 0;
  uint64_t offset = kFirstChunkOffset;
  while (offset + kChunkHeaderBytes <= size)
  {
    const unsigned char* chunk = pieces.Piece(offset, kChunkHeaderBytes);
    if (!chunk)
      break;
    const uint32_t declared = static_cast<uint32_t>(ReadUnsigned(chunk + kIdBytes, 4, bigEndian));
    const bool isDs64 = std::memcmp(chunk, "ds64", kIdBytes) == 0;
    const bool isData = std::memcmp(chunk, "data", kIdBytes) == 0;
    if (!IsNeeded(chunk))
      mHiddenIds.push_back(offset);
    uint64_t chunkSize = declared;
    const uint64_t available = size - offset - kChunkHeaderBytes;
    if (rf64 && isDs64 && declared >= kDs64MinBytes && available >= kDs64MinBytes)
    {
      const unsigned char* ds64 = pieces.Piece(offset + kChunkHeaderBytes, kDs64MinBytes);
      if (!ds64)
        break;
      ds64DataSize = ReadUnsigned(ds64 + kDs64DataSizeOffset, 8, false);
    }
    if (rf64 && isData && declared == kSizeFromDs64)
      chunkSize = ds64DataSize;
    if (chunkSize > available)
      break;
    offset += kChunkHeaderBytes + chunkSize + (chunkSize & 1u);
  }
  mWalkFailed = pieces.Failed();
}

size_t RiffChunkFilter::Read(void* destination, size_t count)
{
  const uint64_t start = mStream.Position();
  const size_t got = mStream.Read(destination, count);
  auto* bytes = static_cast<unsigned char*>(destination);
  const uint64_t firstCandidate = start >= kIdBytes - 1 ? start - (kIdBytes - 1) : 0;
  for (auto it = std::lower_bound(mHiddenIds.begin(), mHiddenIds.end(), firstCandidate);
       it != mHiddenIds.end() && *it < start + got; ++it)
  {
    for (size_t k = 0; k < kIdBytes; ++k)
    {
      const uint64_t at = *it + k;
      if (at >= start && at < start + got)
        bytes[at - start] = static_cast<unsigned char>(kHiddenId[k]);
    }
  }
  return got;
}

} // namespace kit::codec
