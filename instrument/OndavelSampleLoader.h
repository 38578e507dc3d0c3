// OndavelSampleLoader: loads the granular voice's sample off the threads that ask for it (the
// UI thread, a host's state thread). A worker thread of the instrument's own reads a file in
// pieces, or decodes the bytes the page sent, and publishes the result to the double buffer;
// it is the buffer's only publisher. A newer load calls off an older one that has not been
// published yet, so an older result never follows a newer one. The loader also keeps the state
// of the sample as the instrument has it (none, loading, loaded, named but missing) and the
// name of the last file that could not be loaded, for the page.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "instrument/sample/OndavelSample.h"

// The part of a path after its last "/" or "\", whichever stands later; the whole path when it
// has neither.
std::string_view OndavelSampleFileName(std::string_view path);

enum class ESampleState
{
  kNone,    // no sample has been loaded
  kLoading, // a load is under way; the sample before it plays meanwhile
  kLoaded,  // a sample plays
  kMissing, // a restored state names a file that could not be loaded
};

struct OndavelSampleStatus
{
  ESampleState state = ESampleState::kNone;
  std::string name;       // the file's name; empty for a sample sent as bytes
  uint64_t changes = 0;   // counts the changes of state and name
  std::string failedName; // the name of the last file that could not be loaded (empty: bytes)
  uint64_t failures = 0;  // counts the loads that failed
};

class OndavelSampleLoader
{
public:
  enum class EOrigin
  {
    kChosenFile,   // a path the user chose
    kSentBytes,    // the bytes of a file the page sent
    kRestoredFile, // the path of a restored state
  };

  struct Request
  {
    EOrigin origin = EOrigin::kChosenFile;
    std::string path;                 // the file to read, unless the bytes are given
    std::vector<unsigned char> bytes; // kSentBytes: the file's bytes
    uint64_t restoreGeneration = 0;   // the caller's count of restores when the load was asked for
  };

  // Told on the worker thread after each load that was not called off, once its result is
  // published (loaded) or the sample before it stays (not loaded).
  using Finished = std::function<void(const Request& request, bool loaded)>;

  OndavelSampleLoader(OndavelSample& sample, Finished finished);
  // Calls off the load under way and waits for the worker to stop.
  ~OndavelSampleLoader();
  OndavelSampleLoader(const OndavelSampleLoader&) = delete;
  OndavelSampleLoader& operator=(const OndavelSampleLoader&) = delete;

  // Any thread but the audio thread; returns at once. Calls off every earlier load.
  void Load(Request request);
  // Calls off every load; the state returns to that of the sample that plays.
  void CallOff();
  OndavelSampleStatus CurrentStatus() const;
  // Returns once no load is waiting or under way.
  void WaitUntilIdle();

  // Moments of a load on the worker thread; tests place a call from another thread there.
  enum class EPoint
  {
    kDecoded,   // the file is decoded, not yet published
    kPublished, // the result is published, the caller not yet told
  };
  std::function<void(EPoint)> mPointForTests;

private:
  struct Job
  {
    uint64_t ticket;
    Request request;
  };

  void RunWorker();
  // The name the page is told: the file's, or none for bytes.
  static std::string_view NameOf(const Request& request);
  bool Decode(const Job& job, std::vector<float>& samples, double& rate);
  // Under mMutex.
  void SetState(ESampleState state, std::string_view name);
  void ReachPoint(EPoint point);

  OndavelSample& mSample;
  Finished mFinished;

  mutable std::mutex mMutex;
  std::condition_variable mWake;
  std::condition_variable mIdle;
  std::optional<Job> mWaiting;
  bool mRunning = false;
  bool mStopping = false;
  // The ticket of the newest load: a load whose ticket differs has been called off. Also read
  // without the lock by the worker's reads, which stop as soon as it moves on.
  std::atomic<uint64_t> mNewestTicket{0};
  OndavelSampleStatus mStatus;
  // What plays: kNone or kLoaded, with its name.
  ESampleState mPlayingState = ESampleState::kNone;
  std::string mPlayingName;
  std::thread mWorker;
};
