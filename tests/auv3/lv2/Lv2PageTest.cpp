// What reaches the page through the LV2 plug-in: a state saved by lilv and restored from a
// string or from a moved session folder (moved whole, or to another depth with the sample
// outside it) gives the bundle's binary the same state and renders the same, and sends a page
// the same restore push; a control port the host changes reaches the page once, and so does
// MIDI from the host, which makes no sound. The page is the kit's scripted view on the entry
// point compiled into this program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Lv2TestHost.h"
#include "instrument/Ondavel.h"
#include "instrument/OndavelProtocol.h"
#include "instrument/OndavelStatePaths.h"
#include "kit/iplug/ITimer.h"
#include "kit/webview/ScriptedWebViewBackend.h"
#include "tests/instrument/PageFixture.h"

namespace lv2_test
{
namespace
{
namespace fs = std::filesystem;
using ondavel_test::ParseScript;
using ondavel_test::SentScript;

constexpr double kRate = 48000.0;
constexpr const char* kPageState = "{\"tab\":\"grains\"}";
constexpr const char* kSampleName = "grains.wav";
// Far beyond the moment grains come (within a few blocks), for a slow machine.
constexpr auto kGrainsLimit = std::chrono::seconds(10);

// An instance compiled into this program, with its page open on the scripted view.
struct PagedInstance
{
  PagedInstance()
  {
    iplug::SetWebViewBackendFactory(iplug::MakeScriptedWebViewBackendFactory(&view));
    if (!instance.Valid() || !plug.OpenWindow(nullptr) || !view)
      return;
    view->FinishLoad();
    view->scripts.clear();
  }
  ~PagedInstance()
  {
    plug.CloseWindow();
    iplug::SetWebViewBackendFactory(nullptr);
  }

  // One tick of the idle timer: the queued page events, then the idle pump.
  std::vector<SentScript> Tick()
  {
    iplug::ManualTimer timer({}, iplug::kIdleTimerIntervalMs);
    plug.OnTimer(timer);
    std::vector<SentScript> sent;
    for (const std::string& script : view->scripts)
      sent.push_back(ParseScript(script));
    view->scripts.clear();
    return sent;
  }

  Instance instance{Where::kInProcess, kRate};
  Ondavel& plug = static_cast<Ondavel&>(instance.Plugin().Plug());
  iplug::ScriptedWebViewBackend* view = nullptr;
};

// The scripts of a restore push: parameter values, page state, sample answers (not the display
// feeds every tick sends).
std::vector<std::string> RestorePush(const std::vector<SentScript>& sent)
{
  std::vector<std::string> push;
  for (const SentScript& script : sent)
  {
    const bool restoreMsg =
      script.function == "SAMFD" && !script.numbers.empty() &&
      (script.numbers[0] == double(kMsgTagSampleLoaded) || script.numbers[0] == double(kMsgTagSampleName) ||
       script.numbers[0] == double(kMsgTagRestoredUIState));
    if (script.function == "SPVFD" || restoreMsg)
      push.push_back(script.function + ":" + std::to_string(script.numbers.empty() ? 0 : script.numbers[0]) + ":" +
                     script.payload);
  }
  return push;
}

iplug::IByteChunk StateOf(Instance& instance)
{
  iplug::IByteChunk chunk;
  instance.Plugin().Plug().SerializeState(chunk);
  return chunk;
}

enum class Storage
{
  kString,
  kMovedFolder, // the session folder, with the sample in it, moved elsewhere
  kMovedDeeper, // the session folder moved one level deeper; the sample outside it stays
};

class Lv2State : public ::testing::TestWithParam<Storage>
{
};

TEST_P(Lv2State, RestoresTheSameStateSoundAndPush)
{
  World& world = World::Get();
  const Storage storage = GetParam();
  const fs::path root = ondavel_test::TestFolder() / "sessions";
  const fs::path folder = root / "session";
  const fs::path moved = storage == Storage::kMovedDeeper ? root / "archive" / "2024" / "session" : root / "moved";
  fs::remove_all(root);
  fs::create_directories(folder);
  fs::create_directories(moved.parent_path());
  const fs::path sampleFolder = storage == Storage::kMovedDeeper ? root / "samples" : folder;
  fs::create_directories(sampleFolder);
  const std::string samplePath = ondavel_test::WriteFile(sampleFolder / kSampleName, ondavel_test::SineWavBytes());

  // The saved instance: controls set by the host, page state and sample set by its page.
  PagedInstance saved;
  ASSERT_NE(saved.view, nullptr);
  for (const auto& [param, value] : {std::pair{kVolume, 80.0f},
                                     {kChord, 2.0f},
                                     {kFilterCutoff, 900.0f},
                                     {kCh2Density, 30.0f},
                                     {kSpectrumHue, 20.0f}})
    saved.instance.SetControl(param, value);
  saved.instance.Run(0);
  saved.plug.OnMessage(kMsgTagUIState, 0, static_cast<int>(std::strlen(kPageState)), kPageState);
  saved.plug.LoadCh2SampleFromUTF8Path(samplePath.c_str());
  saved.plug.mSampleLoader.WaitUntilIdle();
  const iplug::IByteChunk savedChunk = StateOf(saved.instance);

  const bool toFolder = storage != Storage::kString;
  const char* dir = toFolder ? folder.c_str() : nullptr;
  LilvState* state =
    lilv_state_new_from_instance(world.plugin, saved.instance.Lilv(), world.urids.MapFeature(), nullptr, dir, dir, dir,
                                 &Instance::GetPortValue, &saved.instance, 0, saved.instance.Features());
  ASSERT_NE(state, nullptr);
  LilvState* loaded = nullptr;
  if (toFolder)
  {
    ASSERT_EQ(lilv_state_save(world.world, world.urids.MapFeature(), world.urids.UnmapFeature(), state, nullptr,
                              folder.c_str(), "state.ttl"),
              0);
    fs::rename(folder, moved);
    loaded = lilv_state_new_from_file(world.world, world.urids.MapFeature(), nullptr, (moved / "state.ttl").c_str());
  }
  else
  {
    char* text = lilv_state_to_string(world.world, world.urids.MapFeature(), world.urids.UnmapFeature(), state,
                                      "urn:ondavel:test-state", nullptr);
    loaded = lilv_state_new_from_string(world.world, world.urids.MapFeature(), text);
    lilv_free(text);
  }
  lilv_state_free(state);
  ASSERT_NE(loaded, nullptr);

  // The state as it should come back: the sample where the session now is, or, when the host's
  // link to it leads nowhere, where it always was.
  const std::string restoredPath = storage == Storage::kMovedFolder ? (moved / kSampleName).string() : samplePath;
  iplug::IByteChunk expected;
  ASSERT_TRUE(OndavelMapStateSamplePath(savedChunk, expected, [&](const std::string&) { return restoredPath; }));

  Instance bundle(Where::kBundle, kRate);
  PagedInstance paged;
  ASSERT_TRUE(bundle.Valid());
  ASSERT_NE(paged.view, nullptr);
  for (Instance* restored : {&bundle, &paged.instance})
    lilv_state_restore(loaded, restored->Lilv(), &Instance::SetPortValue, restored, 0, restored->Features());
  lilv_state_free(loaded);

  EXPECT_TRUE(StateOf(bundle).IsEqual(expected));
  for (int i = 0; i < kNumParams; ++i)
    EXPECT_EQ(bundle.Control(i), saved.instance.Control(i)) << "port of parameter " << i;

  // The same push as the state sent straight to a page.
  PagedInstance direct;
  ASSERT_NE(direct.view, nullptr);
  direct.plug.UnserializeState(expected, 0);
  for (PagedInstance* page : {&paged, &direct})
    page->plug.mSampleLoader.WaitUntilIdle();
  const std::vector<std::string> push = RestorePush(paged.Tick());
  EXPECT_EQ(push, RestorePush(direct.Tick()));
  const std::string loadedAnswer = "SAMFD:" + std::to_string(double(kMsgTagSampleLoaded)) + ":\x01";
  const std::string nameAnswer = "SAMFD:" + std::to_string(double(kMsgTagSampleName)) + ":" + kSampleName;
  EXPECT_NE(std::find(push.begin(), push.end(), loadedAnswer), push.end()) << "the sample reloads";
  EXPECT_NE(std::find(push.begin(), push.end(), nameAnswer), push.end());

  // And the same sound from the chord voice.
  for (Instance* instance : {&saved.instance, &bundle, &paged.instance})
    instance->Run(4096);
  for (int ch = 0; ch < 2; ++ch)
    for (int i = 0; i < 4096; ++i)
    {
      ASSERT_EQ(bundle.Output(ch)[i], saved.instance.Output(ch)[i]) << "channel " << ch << ", frame " << i;
      ASSERT_EQ(paged.instance.Output(ch)[i], saved.instance.Output(ch)[i]) << "channel " << ch << ", frame " << i;
    }
  // The granular voice plays the sample in each, page or no page.
  for (Instance* instance : {&bundle, &paged.instance})
  {
    instance->SetControl(kVolume, 0.0f);
    instance->SetControl(kCh2Volume, 100.0f);
    EXPECT_TRUE(SoundsWithin(*instance, kGrainsLimit)) << "the restored sample does not play";
  }
}

INSTANTIATE_TEST_SUITE_P(Storages, Lv2State,
                         ::testing::Values(Storage::kString, Storage::kMovedFolder, Storage::kMovedDeeper),
                         [](const auto& info) {
                           switch (info.param)
                           {
                             case Storage::kString: return "String";
                             case Storage::kMovedFolder: return "MovedFolder";
                             case Storage::kMovedDeeper: return "MovedDeeper";
                           }
                           return "";
                         });

TEST(Lv2Page, AHostChangeReachesThePageOnce)
{
  PagedInstance paged;
  ASSERT_NE(paged.view, nullptr);
  paged.instance.SetControl(kCh2Volume, 50.0f);
  paged.instance.SetControl(kFilterCutoff, 20000.0f);
  paged.instance.Run(64);
  paged.instance.SetControl(kCh2Volume, 25.0f);
  paged.instance.Run(64);

  auto parameterValues = [](const std::vector<SentScript>& sent) {
    std::vector<std::vector<double>> values;
    for (const SentScript& script : sent)
      if (script.function == "SPVFD")
        values.push_back(script.numbers);
    return values;
  };
  // The newest value of each changed parameter, normalised, in parameter order.
  EXPECT_EQ(parameterValues(paged.Tick()),
            (std::vector<std::vector<double>>{{kFilterCutoff, 1.0}, {kCh2Volume, 0.25}}));
  EXPECT_TRUE(parameterValues(paged.Tick()).empty());
  paged.instance.Run(64);
  EXPECT_TRUE(parameterValues(paged.Tick()).empty()) << "a port that stays put is not sent again";
}
TEST(Lv2Page, HostMidiReachesThePageAndMakesNoSound)
{
  PagedInstance paged;
  ASSERT_NE(paged.view, nullptr);
  paged.instance.AddMidi(0, 0x90, 60, 100);
  paged.instance.AddMidi(32, 0x80, 60, 0);
  paged.instance.Run(64);
  for (int ch = 0; ch < 2; ++ch)
    for (int i = 0; i < 64; ++i)
      ASSERT_EQ(paged.instance.Output(ch)[i], 0.0f);

  std::vector<std::string> midi;
  for (const SentScript& script : paged.Tick())
    if (script.function.rfind("SMMFD(", 0) == 0)
      midi.push_back(script.function);
  EXPECT_EQ(midi, (std::vector<std::string>{"SMMFD(144, 60, 100)", "SMMFD(128, 60, 0)"}));
}
} // namespace
} // namespace lv2_test
