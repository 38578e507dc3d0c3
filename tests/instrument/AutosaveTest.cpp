// The application's autosave: its name and place, the restore when the page has loaded, the
// throttle on processor time (a test clock here), writes that replace the file whole, a dirty
// state kept after a failed write, and the write when the editor closes at quit.
#include <fstream>
#include <iterator>

#include "PageFixture.h"
#include "instrument/OndavelProtocol.h"

namespace ondavel_test
{
namespace
{
double sNowMs = 0.0;
double TestClockMs() { return sNowMs; }

class AutosaveTest : public PageTest
{
protected:
  void SetUp() override
  {
    PageTest::SetUp();
    sNowMs = 0.0;
    plug.mProcessorTimeMs = &TestClockMs;
  }

  fs::path AutosaveFile() const { return TestFolder() / "config" / "Ondavel\\autosave.ondavel"; }

  std::string Read(const fs::path& path) const
  {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  std::string CurrentState() const
  {
    iplug::IByteChunk chunk;
    plug.SerializeState(chunk);
    return std::string(reinterpret_cast<const char*>(chunk.GetData()), static_cast<size_t>(chunk.Size()));
  }
};

TEST_F(AutosaveTest, TheFileLiesBesideTheFolderUnderABackslashName)
{
  WDL_String path;
  plug.GetAutoStatePath(path);
  EXPECT_EQ(std::string(path.Get()), (TestFolder() / "config").string() + "/Ondavel\\autosave.ondavel");
  ASSERT_TRUE(plug.SaveAutoState());
  EXPECT_TRUE(fs::is_directory(TestFolder() / "config" / "Ondavel"));
  EXPECT_EQ(Read(AutosaveFile()), CurrentState());
}

TEST_F(AutosaveTest, ChangesAreWrittenOnTheFirstTickMoreThanASecondOfProcessorTimeLater)
{
  OpenPage();
  struct Step
  {
    double nowMs;
    double volume; // a change before the tick, or -1 for none
    bool written;
  };
  const Step steps[] = {
    {10.0, -1.0, false},                          // nothing changed
    {500.0, 30.0, false},                         // the first change: not before 1000 ms of processor time in all
    {1000.0, -1.0, false},                        // exactly 1000 ms is not more
    {1000.5, -1.0, true},  {1200.0, 40.0, false}, // many changes within the second lead to one further write
    {1800.0, 50.0, false}, {2000.5, -1.0, false}, {2000.6, -1.0, true}, {9000.0, -1.0, false}, // nothing changed since
  };
  for (const Step& s : steps)
  {
    SCOPED_TRACE(s.nowMs);
    fs::remove(AutosaveFile());
    if (s.volume >= 0.0)
      SetParam(plug, kVolume, s.volume);
    sNowMs = s.nowMs;
    Tick();
    EXPECT_EQ(fs::exists(AutosaveFile()), s.written);
    if (s.written)
    {
      EXPECT_EQ(Read(AutosaveFile()), CurrentState());
    }
  }
}

TEST_F(AutosaveTest, AFailedWriteLeavesTheStateDirtyAndTheOldFileWhole)
{
  OpenPage();
  // A folder under the file's name: the finished write cannot be renamed over it.
  fs::create_directories(AutosaveFile());
  Post(kMsgTagUIState, "first");
  sNowMs = 2000.0;
  Tick();
  EXPECT_TRUE(plug.mStateDirty);
  EXPECT_TRUE(fs::is_directory(AutosaveFile()));
  EXPECT_EQ(plug.mLastAutoSaveMs, 2000.0);

  fs::remove(AutosaveFile());
  sNowMs = 3000.5;
  Tick();
  EXPECT_FALSE(plug.mStateDirty);
  EXPECT_EQ(Read(AutosaveFile()), CurrentState());
  // Nothing is left beside it.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(TestFolder() / "config"))
    ++entries;
  EXPECT_EQ(entries, 2); // the file and the folder "Ondavel"
}

TEST_F(AutosaveTest, ClosingTheEditorWritesADirtyStateAtOnce)
{
  OpenPage();
  ClosePage();
  EXPECT_FALSE(fs::exists(AutosaveFile())) << "nothing changed, nothing written";

  OpenPage();
  Post(kMsgTagUIState, "last words");
  sNowMs = 0.5; // not due yet
  Tick();
  ClosePage();
  EXPECT_FALSE(plug.mStateDirty);
  EXPECT_EQ(Read(AutosaveFile()), CurrentState());
}

TEST_F(AutosaveTest, ThePageLoadRestoresTheAutosaveAndTheNextTickPushesIt)
{
  SetParam(plug, kVolume, 70.0);
  plug.mUIStateText.Set("from last run");
  ASSERT_TRUE(plug.SaveAutoState());
  SetParam(plug, kVolume, 0.0);
  plug.mUIStateText.Set("");

  OpenPage();
  EXPECT_EQ(plug.GetParam(kVolume)->Value(), 70.0);
  EXPECT_FALSE(plug.mStateDirty) << "the first restore marks nothing";
  Tick();
  const std::vector<std::string> scripts = TakeScripts();
  EXPECT_EQ(ParseScript(scripts.at(kVolume)).numbers, (std::vector<double>{kVolume, 0.7}));
  EXPECT_EQ(scripts.at(kLastSoundParam + 1), SamfdScript(kMsgTagRestoredUIState, "from last run"));
}

TEST_F(AutosaveTest, ALaterPageLoadKeepsUnsavedChangesAndShowsThem)
{
  SetParam(plug, kVolume, 70.0);
  ASSERT_TRUE(plug.SaveAutoState());
  OpenPage();
  Tick();
  // Changes that the autosave does not hold yet.
  SetParam(plug, kVolume, 10.0);
  Post(kMsgTagUIState, "changed since");
  TakeScripts();

  for (const char* load : {"reload", "download status"})
  {
    SCOPED_TRACE(load);
    if (std::string(load) == "download status")
      plug.OnDownloadedFile("/tmp/x");
    view->FinishLoad();
    EXPECT_EQ(plug.GetParam(kVolume)->Value(), 10.0);
    EXPECT_EQ(std::string(plug.mUIStateText.Get()), "changed since");
    EXPECT_TRUE(plug.mStateDirty);
    EXPECT_FALSE(plug.mRestorePending);
    // Description and all values from the kit, the version label, then the current state.
    const std::vector<std::string> scripts = TakeScripts();
    ASSERT_EQ(scripts.size(), 1u + kNumParams + 1u + kLastSoundParam + 1u + 1u);
    EXPECT_EQ(ParseScript(scripts.at(kNumParams + 2 + kVolume)).numbers, (std::vector<double>{kVolume, 0.1}));
    EXPECT_EQ(scripts.back(), SamfdScript(kMsgTagRestoredUIState, "changed since"));
  }
}

TEST_F(AutosaveTest, WithoutAFileNothingIsRestored)
{
  SetParam(plug, kVolume, 20.0);
  OpenPage();
  EXPECT_EQ(plug.GetParam(kVolume)->Value(), 20.0);
  EXPECT_TRUE(plug.mStateLoaded);
  EXPECT_FALSE(plug.mRestorePending);
}
} // namespace
} // namespace ondavel_test
