// A host restores its state on a thread of its own, so its call can land half-way through an
// idle tick or through another restore. Each test places the host call at one such moment:
// the page must still end up with the newest restored state.
#include <string>
#include <utility>
#include <vector>

#include "PageFixture.h"
#include "instrument/OndavelProtocol.h"

namespace ondavel_test
{
namespace
{
using Point = Ondavel::EHostCallPoint;

class RestoreRaceTest : public PageTest
{
protected:
  // The state as it stands with the volume at `volume` and the sample at `samplePath`.
  iplug::IByteChunk StateWith(double volume, const std::string& samplePath)
  {
    SetParam(plug, kVolume, volume);
    plug.mSamplePath.Set(samplePath.c_str());
    iplug::IByteChunk chunk;
    plug.SerializeState(chunk);
    return chunk;
  }

  // Runs `call` once, the first time the instrument reaches `point`.
  void AtPoint(Point point, std::function<void()> call)
  {
    plug.mHostCallPointForTests = [this, point, call = std::move(call)](Point reached) mutable {
      if (reached != point || !call)
        return;
      const std::function<void()> once = std::move(call);
      call = nullptr;
      once();
    };
  }

  // The last value of the parameter and the last sample name the page was sent.
  void ReadPage(const std::vector<std::string>& scripts, int paramIdx, double& value, std::string& sampleName)
  {
    for (const std::string& script : scripts)
    {
      const SentScript sent = ParseScript(script);
      if (sent.function == "SPVFD" && sent.numbers.size() == 2 && sent.numbers[0] == paramIdx)
        value = sent.numbers[1];
      if (sent.function == "SAMFD" && !sent.numbers.empty() && sent.numbers[0] == double(kMsgTagSampleName))
        sampleName = sent.payload;
    }
  }
};

TEST_F(RestoreRaceTest, ATickInsideARestoreLeavesThePageWithTheRestoredValues)
{
  OpenPage();
  const iplug::IByteChunk restored = StateWith(77.0, "");
  SetParam(plug, kVolume, 0.0);

  AtPoint(Point::kStateTextsRead, [this] { Tick(); });
  plug.UnserializeState(restored, 0);
  plug.mHostCallPointForTests = nullptr;
  Tick();

  double volume = -1.0;
  std::string sampleName;
  ReadPage(TakeScripts(), kVolume, volume, sampleName);
  EXPECT_DOUBLE_EQ(volume, 0.77);
}

TEST_F(RestoreRaceTest, ARestoreDuringTheSampleReloadOfAnOlderOneWins)
{
  const std::string older = WriteFile(files / "older.wav", SineWavBytes());
  const std::string newer = WriteFile(files / "newer.wav", SineWavBytes());
  const iplug::IByteChunk olderState = StateWith(10.0, older);
  const iplug::IByteChunk newerState = StateWith(20.0, newer);
  OpenPage();

  // The host's second restore lands on the loader's thread, once the first state's sample is
  // decoded and before it is published.
  bool once = true;
  plug.mSampleLoader.mPointForTests = [&](OndavelSampleLoader::EPoint point) {
    if (point == OndavelSampleLoader::EPoint::kDecoded && std::exchange(once, false))
      plug.UnserializeState(newerState, 0);
  };
  plug.UnserializeState(olderState, 0);
  plug.mSampleLoader.WaitUntilIdle();
  plug.mSampleLoader.mPointForTests = nullptr;
  Tick();

  EXPECT_EQ(std::string(plug.mSamplePath.Get()), newer);
  double volume = -1.0;
  std::string sampleName;
  ReadPage(TakeScripts(), kVolume, volume, sampleName);
  EXPECT_EQ(sampleName, "newer.wav");
  EXPECT_DOUBLE_EQ(volume, 0.2);
}
} // namespace
} // namespace ondavel_test
