// Samples load off the page's thread: the page is told "loading" while a file loads, a newer
// load or restore wins over an older one that is still under way (whatever the moment it lands
// at), and a page that loads later hears the state of the sample as the instrument has it.
#include <condition_variable>
#include <mutex>
#include <utility>

#include "PageFixture.h"
#include "instrument/OndavelProtocol.h"

namespace ondavel_test
{
namespace
{
using Point = OndavelSampleLoader::EPoint;

constexpr int kOlderFrames = 1000;
constexpr int kNewerFrames = 2000;

class SampleLoadTest : public PageTest
{
protected:
  void TearDown() override
  {
    plug.mSampleLoader.WaitUntilIdle();
    plug.mSampleLoader.mPointForTests = nullptr;
    PageTest::TearDown();
  }

  // Runs `call` on the loader's thread the first time a load reaches `point`.
  void AtPoint(Point point, std::function<void()> call)
  {
    plug.mSampleLoader.mPointForTests = [point, call = std::move(call), once = true](Point reached) mutable {
      if (reached == point && std::exchange(once, false))
        call();
    };
  }

  int PlayingFrames() const { return plug.mSample.mNumFrames[plug.mSample.mActiveIndex]; }

  std::string LastSampleName(const std::vector<std::string>& scripts)
  {
    std::string name;
    for (const std::string& script : scripts)
    {
      const SentScript sent = ParseScript(script);
      if (sent.function == "SAMFD" && sent.numbers[0] == double(kMsgTagSampleName))
        name = sent.payload;
    }
    return name;
  }
};

TEST_F(SampleLoadTest, ThePageSeesLoadingWhileTheFileLoadsAndTheTickNeverWaitsForIt)
{
  OpenPage();
  const std::string path = WriteFile(files / "long.wav", SineWavBytes());
  // The loader's thread holds the decoded file until the test lets it go on.
  std::mutex mutex;
  std::condition_variable changed;
  bool decoded = false;
  bool goOn = false;
  AtPoint(Point::kDecoded, [&] {
    std::unique_lock<std::mutex> lock(mutex);
    decoded = true;
    changed.notify_all();
    changed.wait(lock, [&] { return goOn; });
  });
  plug.LoadCh2SampleFromUTF8Path(path.c_str());
  {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return decoded; });
  }
  Tick();
  std::vector<std::string> scripts = TakeScripts();
  scripts.pop_back(); // the scope
  EXPECT_EQ(scripts, SampleAnswerScripts(kSampleAnswerLoading, "long.wav"));
  EXPECT_EQ(PlayingFrames(), 0);
  {
    const std::lock_guard<std::mutex> lock(mutex);
    goOn = true;
  }
  changed.notify_all();
  EXPECT_EQ(SampleAnswersOnceLoaded(), SampleAnswerScripts(kSampleAnswerLoaded, "long.wav"));
  EXPECT_EQ(PlayingFrames(), 4800);
}

// A second load lands while the first one is decoded (not yet published) or published (its
// path not yet recorded). The second always ends up playing and in the state, and the page
// names it last.
TEST_F(SampleLoadTest, ANewerLoadOrRestoreWinsOverAnOlderOneUnderWay)
{
  const std::string olderPath = WriteFile(files / "older.wav", SineWavBytes(kOlderFrames));
  const std::string newerPath = WriteFile(files / "newer.wav", SineWavBytes(kNewerFrames));
  const std::string olderBytes = SineWavBytes(kOlderFrames);
  const std::string newerBytes = SineWavBytes(kNewerFrames);
  auto stateNaming = [](const std::string& path) {
    TestInstrument other;
    other.plug.mSamplePath.Set(path.c_str());
    iplug::IByteChunk state;
    other.plug.SerializeState(state);
    return state;
  };
  const iplug::IByteChunk olderState = stateNaming(olderPath);
  const iplug::IByteChunk newerState = stateNaming(newerPath);
  enum class Way
  {
    kChosenFile,
    kBytes,
    kRestore,
  };
  // Starts a load of the older or newer sample the given way.
  auto start = [&](Way way, bool newer) {
    const std::string& path = newer ? newerPath : olderPath;
    switch (way)
    {
      case Way::kChosenFile: plug.LoadCh2SampleFromUTF8Path(path.c_str()); break;
      case Way::kBytes:
      {
        const std::string& bytes = newer ? newerBytes : olderBytes;
        plug.OnMessage(kMsgTagSampleData, 0, static_cast<int>(bytes.size()), bytes.data());
        break;
      }
      case Way::kRestore: plug.UnserializeState(newer ? newerState : olderState, 0); break;
    }
  };
  struct Case
  {
    Way older;
    Way newer;
    const char* pathAfter; // "older", "newer" or "" (none)
    const char* nameShown; // the name the page is told last
  };
  const Case cases[] = {
    {Way::kChosenFile, Way::kChosenFile, "newer", "newer.wav"}, {Way::kChosenFile, Way::kBytes, "", ""},
    {Way::kBytes, Way::kChosenFile, "newer", "newer.wav"},      {Way::kRestore, Way::kChosenFile, "newer", "newer.wav"},
    {Way::kChosenFile, Way::kRestore, "newer", "newer.wav"},    {Way::kRestore, Way::kRestore, "newer", "newer.wav"},
  };
  for (const Point point : {Point::kDecoded, Point::kPublished})
  {
    for (const Case& c : cases)
    {
      SCOPED_TRACE(testing::Message() << "older way " << int(c.older) << ", newer way " << int(c.newer)
                                      << (point == Point::kDecoded ? ", before the publish" : ", after the publish"));
      OpenPage();
      AtPoint(point, [&] { start(c.newer, true); });
      start(c.older, false);
      plug.mSampleLoader.WaitUntilIdle();
      plug.mSampleLoader.mPointForTests = nullptr;

      EXPECT_EQ(PlayingFrames(), kNewerFrames);
      const std::string expectedPath = std::string(c.pathAfter) == "newer" ? newerPath : "";
      EXPECT_EQ(plug.mSamplePath.Get(), expectedPath);
      Tick();
      const std::vector<std::string> scripts = TakeScripts();
      EXPECT_EQ(LastSampleName(scripts), c.nameShown);
      ClosePage();
    }
  }
}

// A restored state without a sample calls off a load under way; the sample before it plays on.
TEST_F(SampleLoadTest, ARestoreWithoutASampleCallsOffALoadUnderWay)
{
  OpenPage();
  const std::string path = WriteFile(files / "chosen.wav", SineWavBytes(kOlderFrames));
  iplug::IByteChunk noSample;
  TestInstrument().plug.SerializeState(noSample);
  AtPoint(Point::kDecoded, [&] { plug.UnserializeState(noSample, 0); });
  plug.LoadCh2SampleFromUTF8Path(path.c_str());
  EXPECT_EQ(SampleAnswersOnceLoaded(), SampleAnswerScripts(kSampleAnswerNone));
  EXPECT_EQ(PlayingFrames(), 0);
  EXPECT_STREQ(plug.mSamplePath.Get(), "");
}

// A page that loads later (a reopened editor, a reload) hears what plays: the name of a file
// loaded by path, or that a sample sent as bytes plays (the page keeps its name itself), and
// no failure from before it loaded.
TEST_F(SampleLoadTest, ALaterPageHearsTheSampleAsTheInstrumentHasIt)
{
  OpenPage();
  EXPECT_TRUE(SampleAnswersOnceLoaded().empty()) << "a page starts with no sample";

  const std::string path = WriteFile(files / "kept.wav", SineWavBytes());
  plug.LoadCh2SampleFromUTF8Path(path.c_str());
  SampleAnswersOnceLoaded();
  ClosePage();
  OpenPage();
  EXPECT_EQ(SampleAnswersOnceLoaded(), SampleAnswerScripts(kSampleAnswerLoaded, "kept.wav"));
  Tick();
  EXPECT_EQ(LastSampleName(TakeScripts()), "") << "told once";

  const std::string bytes = SineWavBytes();
  plug.OnMessage(kMsgTagSampleData, 0, static_cast<int>(bytes.size()), bytes.data());
  SampleAnswersOnceLoaded();
  plug.LoadCh2SampleFromUTF8Path((files / "missing.wav").c_str());
  SampleAnswersOnceLoaded();
  ClosePage();
  OpenPage();
  EXPECT_EQ(SampleAnswersOnceLoaded(), SampleAnswerScripts(kSampleAnswerLoaded));
}

} // namespace
} // namespace ondavel_test
