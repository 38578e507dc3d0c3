// The state chunk: tag, the page's state text, the sample path, then the 55 parameter values,
// all little-endian; and project files, which hold one chunk each.
#include <cstdint>
#include <cstring>

#include "instrument/Ondavel.h"
#include "instrument/OndavelFiles.h"
#include "instrument/OndavelStatePaths.h"

namespace
{
constexpr uint32_t kMaxUIStateTextBytes = 0xFFFFF;
constexpr uint32_t kMaxSamplePathBytes = 0x1FFF;
constexpr uint32_t kLengthBytes = 4;

// True when the chunk holds n bytes at pos; lengths read from a chunk are unsigned 32-bit.
bool Holds(const iplug::IByteChunk& chunk, int pos, uint32_t n)
{
  return n <= static_cast<uint32_t>(INT32_MAX) && chunk.Holds(pos, static_cast<int>(n));
}

uint32_t ReadUInt32(const iplug::IByteChunk& chunk, int pos)
{
  const uint8_t* p = chunk.GetData() + pos;
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

void PutText(iplug::IByteChunk& chunk, const WDL_String& text)
{
  const int length = text.GetLength();
  chunk.Put(&length);
  chunk.PutBytes(text.Get(), length);
}

// The text of `length` bytes at pos, up to its first zero byte.
void TakeText(const iplug::IByteChunk& chunk, int pos, uint32_t length, WDL_String& text)
{
  const char* bytes = reinterpret_cast<const char*>(chunk.GetData() + pos);
  const void* zero = std::memchr(bytes, 0, length);
  text.Set(bytes, zero ? static_cast<int>(static_cast<const char*>(zero) - bytes) : static_cast<int>(length));
}

// Moves pos past `length` bytes, or to -1 when the chunk ends before them.
void Skip(const iplug::IByteChunk& chunk, int& pos, uint32_t length)
{
  pos = Holds(chunk, pos, length) ? pos + static_cast<int>(length) : -1;
}

// The texts of a restored state; the page state text only when its length is in range.
struct RestoredTexts
{
  bool hasUIStateText = false;
  WDL_String uiStateText;
  WDL_String samplePath;
};

// Reads the page state text and the sample path from pos on and moves pos past them, or to -1
// when the chunk ends before them.
void ReadStateTexts(const iplug::IByteChunk& chunk, int& pos, RestoredTexts& texts)
{
  if (!Holds(chunk, pos, kLengthBytes))
  {
    pos = -1;
    return;
  }
  const uint32_t uiLength = ReadUInt32(chunk, pos);
  pos += static_cast<int>(kLengthBytes);
  if (uiLength >= 1 && uiLength <= kMaxUIStateTextBytes)
  {
    if (Holds(chunk, pos, uiLength))
      TakeText(chunk, pos, uiLength, texts.uiStateText);
    texts.hasUIStateText = true;
  }
  Skip(chunk, pos, uiLength);

  if (!Holds(chunk, pos, kLengthBytes))
  {
    pos = -1;
    return;
  }
  const uint32_t pathLength = ReadUInt32(chunk, pos);
  pos += static_cast<int>(kLengthBytes);
  if (pathLength >= 1 && pathLength <= kMaxSamplePathBytes && Holds(chunk, pos, pathLength))
    TakeText(chunk, pos, pathLength, texts.samplePath);
  Skip(chunk, pos, pathLength);
}
} // namespace

WDL_MutexLock Ondavel::LockStateTexts() const { return WDL_MutexLock(&mStateMutex); }

bool Ondavel::SerializeState(iplug::IByteChunk& chunk) const
{
  const int tag = kStateMagicV3;
  chunk.Put(&tag);
  {
    const WDL_MutexLock lock = LockStateTexts();
    PutText(chunk, mUIStateText);
    PutText(chunk, mSamplePath);
  }
  return SerializeParams(chunk);
}

int Ondavel::UnserializeState(const iplug::IByteChunk& chunk, int startPos)
{
  if (!Holds(chunk, startPos, kLengthBytes))
    return UnserializeParams(chunk, startPos);

  const int tag = static_cast<int>(ReadUInt32(chunk, startPos));
  if (tag == kStateMagicV1 || tag == kStateMagicV2)
    return chunk.Size();
  if (tag != kStateMagicV3)
    return UnserializeParams(chunk, startPos);

  int pos = startPos + static_cast<int>(kLengthBytes);
  RestoredTexts texts;
  ReadStateTexts(chunk, pos, texts);
#ifdef ONDAVEL_PLUGIN_BUILD
  if (mHostCallPointForTests)
    mHostCallPointForTests(EHostCallPoint::kStateTextsRead);
#endif
  // The values first, then the texts with the flag: an idle tick that sees the flag finds the
  // restored values in place.
  const int end = UnserializeParams(chunk, pos);
  uint64_t generation = 0;
  {
    const WDL_MutexLock lock = LockStateTexts();
    if (texts.hasUIStateText)
    {
      mUIStateText.Set(texts.uiStateText.Get());
      mRestoredUIStateText.Set(texts.uiStateText.Get());
    }
    mSamplePath.Set(texts.samplePath.Get());
    generation = ++mRestoreGeneration;
    mRestorePending = true;
  }
  // The state's sample loads at once, page or no page: a host renders without an editor. A
  // state without one calls off a load still under way; the sample that plays stays.
  if (texts.samplePath.GetLength() > 0)
    mSampleLoader.Load({OndavelSampleLoader::EOrigin::kRestoredFile, texts.samplePath.Get(), {}, generation});
  else
    mSampleLoader.CallOff();
  return end;
}

uint64_t Ondavel::RestoreGeneration() const
{
  const WDL_MutexLock lock = LockStateTexts();
  return mRestoreGeneration;
}

void Ondavel::SaveProjectToPath(const char* path)
{
  iplug::IByteChunk chunk;
  if (!SerializeState(chunk))
    return;
  OndavelWriteChunkToFile(path, chunk);
}

void Ondavel::LoadProjectFromPath(const char* path)
{
  iplug::IByteChunk chunk;
  if (OndavelReadChunkFromFile(path, chunk))
    UnserializeState(chunk, 0);
}

bool OndavelMapStateSamplePath(const iplug::IByteChunk& in, iplug::IByteChunk& out,
                               const std::function<std::string(const std::string&)>& map)
{
  if (!Holds(in, 0, kLengthBytes) || static_cast<int>(ReadUInt32(in, 0)) != kStateMagicV3)
    return false;
  int pos = static_cast<int>(kLengthBytes);
  if (!Holds(in, pos, kLengthBytes))
    return false;
  const uint32_t uiLength = ReadUInt32(in, pos);
  pos += static_cast<int>(kLengthBytes);
  Skip(in, pos, uiLength);
  if (pos < 0 || !Holds(in, pos, kLengthBytes))
    return false;
  const int pathLengthPos = pos;
  const uint32_t pathLength = ReadUInt32(in, pathLengthPos);
  if (pathLength < 1 || pathLength > kMaxSamplePathBytes ||
      !Holds(in, pathLengthPos + static_cast<int>(kLengthBytes), pathLength))
    return false;
  WDL_String path;
  TakeText(in, pathLengthPos + static_cast<int>(kLengthBytes), pathLength, path);
  const std::string mapped = map(path.Get());
  if (mapped.size() > kMaxSamplePathBytes)
    return false;
  WDL_String mappedText;
  mappedText.Set(mapped.c_str(), static_cast<int>(mapped.size()));
  const int restPos = pathLengthPos + static_cast<int>(kLengthBytes + pathLength);

  out.Clear();
  out.PutBytes(in.GetData(), pathLengthPos);
  PutText(out, mappedText);
  out.PutBytes(in.GetData() + restPos, in.Size() - restPos);
  return true;
}
