// The decoders that go through the codec kit, the format choice of Decode, and the publish
// side of the double buffer.
#include "instrument/sample/OndavelSample.h"
#include "instrument/sample/OndavelLargeBuffer.h"
#include "instrument/sample/OndavelMixDown.h"
#include "kit/codec/Codec.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>
#include <utility>

namespace
{

using ondavel_sample::kMaxDecodedFrames;
using ondavel_sample::MixDownFrame;

// A stream's claimed length is trusted for the up-front reservation only this far, so a header
// that lies cannot make us reserve far more than the file could fill. Ordinary files stay well
// below it (low-rate MP3 comes near 10 frames per byte); the rare longer result, such as long
// silence in FLAC, grows the storage as it goes.
constexpr size_t kMaxReservedFramesPerInputByte = 64;

constexpr int kYieldsBeforeSleeping = 64;
constexpr std::chrono::microseconds kReaderPollInterval{100};

// Folds each block the library hands over straight into the mono result, so a long file never
// holds an interleaved copy beside it.
class MonoSink final : public kit::codec::FrameSink
{
public:
  explicit MonoSink(size_t inputBytes)
    : mInputBytes(inputBytes)
  {
  }

  bool Start(const kit::codec::StreamFormat& format) override
  {
    if (format.channels == 0 || format.sampleRate == 0)
      return false;
    mChannels = format.channels;
    mSampleRate = format.sampleRate;
    const uint64_t reserveCap = static_cast<uint64_t>(mInputBytes) * kMaxReservedFramesPerInputByte;
    const uint64_t reserve = std::min({format.framesHint, reserveCap, static_cast<uint64_t>(kMaxDecodedFrames)});
    return ondavel_sample::ReserveSamples(mMono, static_cast<size_t>(reserve));
  }

  bool TakeFrames(const float* interleaved, size_t numFrames) override
  {
    const size_t first = mMono.size();
    if (numFrames > kMaxDecodedFrames - first)
      return false;
    try
    {
      // Within the reservation this never reallocates.
      if (first + numFrames > mMono.capacity())
        mMono.reserve(std::max(first + numFrames, 2 * mMono.capacity()));
    }
    catch (const std::bad_alloc&)
    {
      return false;
    }
    // Within the capacity this only zero-fills the block's room, which the mix-down then
    // overwrites while it is still in the cache.
    mMono.resize(first + numFrames);
    MixDown(interleaved, numFrames, mMono.data() + first);
    return true;
  }

  // Hands the result over when there is one; otherwise touches neither argument.
  bool Deliver(std::vector<float>& out, double& sampleRate)
  {
    if (mMono.empty())
      return false;
    out = std::move(mMono);
    sampleRate = static_cast<double>(mSampleRate);
    return true;
  }

private:
  // The mix-down rule of MixDownFrame, written per channel count so that the common counts
  // compile to vector code. The sum starts from +0.0 as there (two -0.0 samples give +0.0), and
  // halving is the same as dividing by two.
  void MixDown(const float* interleaved, size_t numFrames, float* out) const
  {
    const unsigned channels = mChannels;
    if (channels == 1)
    {
      for (size_t i = 0; i < numFrames; ++i)
        out[i] = static_cast<float>(static_cast<double>(interleaved[i]));
    }
    else if (channels == 2)
    {
      for (size_t i = 0; i < numFrames; ++i)
      {
        const double sum =
          (0.0 + static_cast<double>(interleaved[2 * i])) + static_cast<double>(interleaved[2 * i + 1]);
        out[i] = static_cast<float>(sum * 0.5);
      }
    }
    else
    {
      for (size_t i = 0; i < numFrames; ++i)
      {
        const float* frame = interleaved + i * channels;
        out[i] = MixDownFrame(channels, [frame](unsigned c) { return static_cast<double>(frame[c]); });
      }
    }
  }

  size_t mInputBytes;
  unsigned mChannels = 0;
  unsigned mSampleRate = 0;
  std::vector<float> mMono;
};

using CodecEntry = bool (*)(kit::codec::ByteSource&, kit::codec::FrameSink&);

bool DecodeThroughCodec(CodecEntry entry, kit::codec::ByteSource& source, std::vector<float>& out, double& sampleRate)
{
  MonoSink sink(static_cast<size_t>(std::min<uint64_t>(source.Size(), SIZE_MAX)));
  return entry(source, sink) && sink.Deliver(out, sampleRate);
}

constexpr size_t kMinDecodableBytes = 16;
constexpr unsigned char kMpegSyncByte = 0xFF;
constexpr unsigned char kMpegSyncSecondByteMin = 0xE0; // the eleven sync bits run into the second byte

bool TagAt(const unsigned char* data, size_t offset, const char* tag)
{
  return std::memcmp(data + offset, tag, std::strlen(tag)) == 0;
}

} // namespace

OndavelSample::~OndavelSample()
{
  std::vector<float>().swap(mBuffers[1]);
  std::vector<float>().swap(mBuffers[0]);
}

bool OndavelSample::Decode(const unsigned char* data, unsigned long size, std::vector<float>& out, double& sampleRate)
{
  kit::codec::MemorySource source(data, size);
  return DecodeInPieces(source, out, sampleRate);
}

bool OndavelSample::DecodeWav(const unsigned char* data, unsigned long size, std::vector<float>& out,
                              double& sampleRate)
{
  kit::codec::MemorySource source(data, size);
  return DecodeThroughCodec(kit::codec::DecodeWavFamily, source, out, sampleRate);
}

bool OndavelSample::DecodeFlac(const unsigned char* data, unsigned long size, std::vector<float>& out,
                               double& sampleRate)
{
  kit::codec::MemorySource source(data, size);
  return DecodeThroughCodec(kit::codec::DecodeNativeFlac, source, out, sampleRate);
}

bool OndavelSample::DecodeMp3(const unsigned char* data, unsigned long size, std::vector<float>& out,
                              double& sampleRate)
{
  kit::codec::MemorySource source(data, size);
  return DecodeThroughCodec(kit::codec::DecodeMpegAudio, source, out, sampleRate);
}

bool OndavelSample::DecodeAiff(const unsigned char* data, unsigned long size, std::vector<float>& out,
                               double& sampleRate)
{
  kit::codec::MemorySource source(data, size);
  return DecodeAiffFrom(source, out, sampleRate);
}

bool OndavelSample::DecodeInPieces(kit::codec::ByteSource& source, std::vector<float>& out, double& sampleRate)
{
  std::array<unsigned char, kMinDecodableBytes> head;
  if (source.Size() < kMinDecodableBytes || !source.ReadAt(head.data(), head.size(), 0))
    return false;
  const unsigned char* data = head.data();
  if (TagAt(data, 0, "RIFF") && TagAt(data, 8, "WAVE"))
    return DecodeThroughCodec(kit::codec::DecodeWavFamily, source, out, sampleRate);
  if (TagAt(data, 0, "FORM") && (TagAt(data, 8, "AIFF") || TagAt(data, 8, "AIFC")))
    return DecodeAiffFrom(source, out, sampleRate);
  if (TagAt(data, 0, "fLaC"))
    return DecodeThroughCodec(kit::codec::DecodeNativeFlac, source, out, sampleRate);
  if (TagAt(data, 0, "ID3") || (data[0] == kMpegSyncByte && data[1] >= kMpegSyncSecondByteMin))
    return DecodeThroughCodec(kit::codec::DecodeMpegAudio, source, out, sampleRate);
  return DecodeThroughCodec(kit::codec::DecodeWavFamily, source, out, sampleRate) ||
         DecodeThroughCodec(kit::codec::DecodeNativeFlac, source, out, sampleRate) ||
         DecodeThroughCodec(kit::codec::DecodeMpegAudio, source, out, sampleRate);
}

bool OndavelSample::Publish(const unsigned char* data, unsigned long size)
{
  const int idle = 1 - mActiveIndex.load(std::memory_order_relaxed);
  double rate = 0.0;
  if (!Decode(data, size, mBuffers[idle], rate))
    return false;
  PublishIdleSlot(rate);
  return true;
}

void OndavelSample::Publish(std::vector<float>&& samples, double sampleRate)
{
  const int idle = 1 - mActiveIndex.load(std::memory_order_relaxed);
  mBuffers[idle] = std::move(samples);
  PublishIdleSlot(sampleRate);
}

void OndavelSample::ReleaseIdleSlot()
{
  const int idle = 1 - mActiveIndex.load(std::memory_order_relaxed);
  std::vector<float>().swap(mBuffers[idle]);
  mNumFrames[idle] = 0;
}

void OndavelSample::PublishIdleSlot(double sampleRate)
{
  const int idle = 1 - mActiveIndex.load(std::memory_order_relaxed);
  mNumFrames[idle] = static_cast<int>(mBuffers[idle].size());
  mSlotRates[idle] = sampleRate;
  mSampleRate = sampleRate;
  mActiveIndex.store(idle, std::memory_order_seq_cst);
  WaitForReaderToLeaveOldSlot();
}

void OndavelSample::WaitForReaderToLeaveOldSlot() const noexcept
{
  // Paired with BeginReading's store and Read's load, both sequentially consistent: a frame
  // that begins after this load sees the new index, so only a frame in progress now (odd
  // epoch) can still hold the old slot, and it has left once the epoch moves on.
  const uint32_t epoch = mReaderEpoch.load(std::memory_order_seq_cst);
  if ((epoch & 1u) == 0u)
    return;
  for (int polls = 0; mReaderEpoch.load(std::memory_order_acquire) == epoch; ++polls)
  {
    if (polls < kYieldsBeforeSleeping)
      std::this_thread::yield();
    else
      std::this_thread::sleep_for(kReaderPollInterval);
  }
}
