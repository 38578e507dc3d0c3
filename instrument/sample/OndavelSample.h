// The granular voice's sample: static decoders that turn an audio file, held in memory or read
// in pieces, into mono float samples, and a double buffer that hands a decoded file to the
// audio thread.
//
// Hand-over. The publisher (one thread at a time) fills the slot the audio thread is not
// reading and publishes it with one store of the slot index; each slot carries its own frame
// count and rate, written before that store. The audio thread brackets each frame in which it reads the
// sample with BeginReading/EndReading, which bump a reader epoch (odd while inside a frame),
// and takes a View only inside that bracket, for that frame. After switching the index, a
// publish waits until the reader is outside any frame that began before the switch: the index
// store and the epoch load on one side, the epoch store and the index load on the other, are
// sequentially consistent, so a frame that begins later sees the new index. From then on the
// old slot is free and the next publish may rewrite or reallocate it. The audio thread takes
// no lock and allocates nothing; the publisher's wait lasts at most one audio frame.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace kit::codec
{
class ByteSource;
}

class OndavelSample
{
public:
  OndavelSample() = default;
  ~OndavelSample();
  OndavelSample(const OndavelSample&) = delete;
  OndavelSample& operator=(const OndavelSample&) = delete;

  // Decoders: same contract for all. On success `out` holds one float per frame and
  // `sampleRate` the file's rate; on failure both are untouched. No exception escapes (running
  // out of memory is a failure), and a result of more frames than an int counts fails.
  static bool Decode(const unsigned char* data, unsigned long size, std::vector<float>& out, double& sampleRate);
  static bool DecodeWav(const unsigned char* data, unsigned long size, std::vector<float>& out, double& sampleRate);
  static bool DecodeFlac(const unsigned char* data, unsigned long size, std::vector<float>& out, double& sampleRate);
  static bool DecodeMp3(const unsigned char* data, unsigned long size, std::vector<float>& out, double& sampleRate);
  static bool DecodeAiff(const unsigned char* data, unsigned long size, std::vector<float>& out, double& sampleRate);

  // Decode for a file read in pieces from `source` instead of held whole: the same choice of
  // format and the same result as Decode gives for the same bytes. A read of the source that
  // fails (the file shrank, the load was called off) fails the decode.
  static bool DecodeInPieces(kit::codec::ByteSource& source, std::vector<float>& out, double& sampleRate);

  // The publisher's side; one publisher at a time. Decodes `data` into the idle slot and
  // publishes it. False leaves everything as it was: the published slot, both counts and
  // rates, the index and mSampleRate. The first publish fills slot 1; publishes alternate.
  bool Publish(const unsigned char* data, unsigned long size);
  // Publishes a result decoded beforehand (at least one frame, at most INT_MAX) in the idle slot.
  void Publish(std::vector<float>&& samples, double sampleRate);
  // Frees the idle slot's storage, which no reader holds, so that a decode under way need not
  // sit beside the sample before last.
  void ReleaseIdleSlot();

  // What one read of the audio thread sees: no sample when numFrames < 1.
  struct View
  {
    const float* samples;
    int numFrames;
    double sampleRate;
  };

  // Audio thread: bracket every frame that reads the sample.
  void BeginReading() noexcept
  {
    mReaderEpoch.store(mReaderEpoch.load(std::memory_order_relaxed) + 1, std::memory_order_seq_cst);
  }
  void EndReading() noexcept
  {
    mReaderEpoch.store(mReaderEpoch.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  }

  // Audio thread, between BeginReading and EndReading: one use of the sample. Loads the
  // published index afresh each time; the View is good until EndReading.
  View Read() const noexcept
  {
    const int index = mActiveIndex.load(std::memory_order_seq_cst);
    return {mBuffers[index].data(), mNumFrames[index], mSlotRates[index]};
  }

  std::array<std::vector<float>, 2> mBuffers;
  std::array<int, 2> mNumFrames{0, 0};
  std::array<double, 2> mSlotRates{44100.0, 44100.0};
  std::atomic<int> mActiveIndex{0};
  double mSampleRate = 44100.0; // rate of the most recent publish; the publisher only

private:
  static bool DecodeAiffFrom(kit::codec::ByteSource& source, std::vector<float>& out, double& sampleRate);
  void PublishIdleSlot(double sampleRate);
  void WaitForReaderToLeaveOldSlot() const noexcept;

  std::atomic<uint32_t> mReaderEpoch{0};
};
