#include "instrument/OndavelSampleLoader.h"

#include <new>
#include <system_error>
#include <utility>

#include "instrument/OndavelFiles.h"
#include "kit/codec/Codec.h"
#include "kit/files/FileSource.h"
#include "platform/mac/OndavelMacFiles.h"

namespace
{
// A source whose reads fail once its load has been called off, so that a decode under way
// (the libraries read in steps of a few kilobytes) stops within one read. It never hands out
// its bytes in place: every piece goes through ReadAt.
class CalledOffSource final : public kit::codec::ByteSource
{
public:
  CalledOffSource(kit::codec::ByteSource& source, const std::atomic<uint64_t>& newestTicket, uint64_t ticket)
    : mSource(source)
    , mNewestTicket(newestTicket)
    , mTicket(ticket)
  {
  }
  uint64_t Size() const override { return mSource.Size(); }
  bool ReadAt(void* destination, size_t count, uint64_t offset) override
  {
    return mNewestTicket.load(std::memory_order_relaxed) == mTicket && mSource.ReadAt(destination, count, offset);
  }

private:
  kit::codec::ByteSource& mSource;
  const std::atomic<uint64_t>& mNewestTicket;
  uint64_t mTicket;
};
} // namespace

std::string_view OndavelSampleFileName(std::string_view path)
{
  const size_t separator = path.find_last_of("/\\");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

OndavelSampleLoader::OndavelSampleLoader(OndavelSample& sample, Finished finished)
  : mSample(sample)
  , mFinished(std::move(finished))
{
}

OndavelSampleLoader::~OndavelSampleLoader()
{
  {
    const std::lock_guard<std::mutex> lock(mMutex);
    mStopping = true;
    mWaiting.reset();
    mNewestTicket.fetch_add(1);
  }
  mWake.notify_all();
  if (mWorker.joinable())
    mWorker.join();
}

void OndavelSampleLoader::Load(Request request)
{
  std::unique_lock<std::mutex> lock(mMutex);
  const uint64_t ticket = mNewestTicket.fetch_add(1) + 1;
  const std::string_view name = NameOf(request);
  SetState(ESampleState::kLoading, name);
  mWaiting = Job{ticket, std::move(request)};
  if (!mWorker.joinable())
  {
    try
    {
      mWorker = std::thread([this] { RunWorker(); });
    }
    catch (const std::system_error&)
    {
      // No thread to load on: the load fails as a file that cannot be read would.
      mStatus.failedName = std::string(name);
      ++mStatus.failures;
      SetState(mPlayingState, mPlayingName);
      mWaiting.reset();
      return;
    }
  }
  lock.unlock();
  mWake.notify_one();
}

void OndavelSampleLoader::CallOff()
{
  const std::lock_guard<std::mutex> lock(mMutex);
  mNewestTicket.fetch_add(1);
  mWaiting.reset();
  SetState(mPlayingState, mPlayingName);
  if (!mRunning)
    mIdle.notify_all();
}

OndavelSampleStatus OndavelSampleLoader::CurrentStatus() const
{
  const std::lock_guard<std::mutex> lock(mMutex);
  return mStatus;
}

void OndavelSampleLoader::WaitUntilIdle()
{
  std::unique_lock<std::mutex> lock(mMutex);
  mIdle.wait(lock, [this] { return !mWaiting && !mRunning; });
}

void OndavelSampleLoader::SetState(ESampleState state, std::string_view name)
{
  if (state == mStatus.state && name == mStatus.name)
    return;
  mStatus.state = state;
  mStatus.name = std::string(name);
  ++mStatus.changes;
}

std::string_view OndavelSampleLoader::NameOf(const Request& request)
{
  return request.origin == EOrigin::kSentBytes ? std::string_view() : OndavelSampleFileName(request.path);
}

void OndavelSampleLoader::ReachPoint(EPoint point)
{
  if (mPointForTests)
    mPointForTests(point);
}

bool OndavelSampleLoader::Decode(const Job& job, std::vector<float>& samples, double& rate)
{
  const Request& request = job.request;
  if (request.origin == EOrigin::kSentBytes)
  {
    kit::codec::MemorySource bytes(request.bytes.data(), request.bytes.size());
    CalledOffSource source(bytes, mNewestTicket, job.ticket);
    return OndavelSample::DecodeInPieces(source, samples, rate);
  }
  void* access = OndavelMacBeginFileAccess(request.path.c_str());
  kit::files::RegularFile file;
  bool decoded = false;
  if (OndavelOpenFile(request.path.c_str(), file))
  {
    kit::files::FileSource fileSource(file);
    CalledOffSource source(fileSource, mNewestTicket, job.ticket);
    decoded = OndavelSample::DecodeInPieces(source, samples, rate);
  }
  OndavelMacEndFileAccess(access);
  return decoded;
}

void OndavelSampleLoader::RunWorker()
{
  std::unique_lock<std::mutex> lock(mMutex);
  for (;;)
  {
    mWake.wait(lock, [this] { return mStopping || mWaiting; });
    if (mStopping)
      return;
    Job job = std::move(*mWaiting);
    mWaiting.reset();
    mRunning = true;
    lock.unlock();

    // The idle slot holds the sample before last, which nothing reads any more: freed first, a
    // long file's decode does not sit beside two others.
    mSample.ReleaseIdleSlot();
    std::vector<float> samples;
    double rate = 0.0;
    const bool loaded = Decode(job, samples, rate);
    std::vector<unsigned char>().swap(job.request.bytes);
    ReachPoint(EPoint::kDecoded);

    lock.lock();
    // Publishing under the lock: a newer load asked for from now on comes after this one.
    const bool current = job.ticket == mNewestTicket.load();
    if (current)
    {
      const Request& request = job.request;
      const std::string_view name = NameOf(request);
      if (loaded)
      {
        mSample.Publish(std::move(samples), rate);
        mPlayingState = ESampleState::kLoaded;
        mPlayingName = std::string(name);
        SetState(mPlayingState, mPlayingName);
      }
      else
      {
        mStatus.failedName = std::string(name);
        ++mStatus.failures;
        if (request.origin == EOrigin::kRestoredFile)
          SetState(ESampleState::kMissing, name);
        else
          SetState(mPlayingState, mPlayingName);
      }
    }
    lock.unlock();
    std::vector<float>().swap(samples);
    if (current)
    {
      ReachPoint(EPoint::kPublished);
      if (mFinished)
        mFinished(job.request, loaded);
    }
    lock.lock();
    mRunning = false;
    if (!mWaiting)
      mIdle.notify_all();
  }
}
