// The page inside the real program, as its user meets it: the program runs on its own virtual
// display and PulseAudio null sink (run-app-e2e.sh), the mouse is the X server's (XTest), and
// what the page shows is read in the program's own web view by a GTK module loaded for the
// test (ProgramPageProbeModule.cpp). The page must show a restored autosave's values, turning a
// knob must reach the autosave file while the program runs and when its terminal closes right
// after, Browse... must open the file panel, the spectrum and scope must reach the page while
// the instrument sounds, and a page whose window is covered must neither draw nor be sent the
// scope until it is uncovered. Each of these needs the program's idle timer running on its main
// loop.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "instrument/OndavelParams.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/EndToEndTimeouts.h"
#include "tests/support/FakeUserInput.h"
#include "tests/support/XWindowTree.h"

namespace
{
namespace fs = std::filesystem;
using namespace ondavel_e2e;
using Json = nlohmann::json;

constexpr auto kListenTime = std::chrono::seconds(2);

// Values reach the page normalised with six decimals.
constexpr double kShownTolerance = 0.01;
constexpr double kRestoredVolume = 60.0;
constexpr double kRestoredRoot = 220.0;
// The knob turns a whole range over 220 pixels of drag: 44 pixels up is a fifth more.
constexpr int kDragPixels = 44;
constexpr int kDragSteps = 11;
constexpr double kDraggedVolume = kRestoredVolume + 20.0;
constexpr double kDragTolerance = 0.5;
// The instrument's idle ticks come every 20 ms, one scope frame each; spectrum frames follow
// the audio (48000 / 1024 a second at most). Both well below their rates.
constexpr int kMinScopesPerSecond = 20;
constexpr int kMinSpectraPerSecond = 10;

// The value a knob shows, as its numbers: [value the page holds, its centre x, y in the view].
std::string KnobScript(const std::string& name)
{
  return "(() => { const k = document.querySelector('.knob[data-param=\"" + name +
         "\"]'); if (!k) return null; const r = k.querySelector('.knob-dial').getBoundingClientRect();"
         " return [Number(k.getAttribute('aria-valuenow')), r.x + r.width / 2, r.y + r.height / 2]; })()";
}

// Counts the spectrum and scope frames that reach the page from now on, and keeps the largest
// magnitude of the last spectrum.
constexpr const char* kCountFramesScript = R"((() => {
  const seen = window.__framesSeen = { scopes: 0, spectra: 0, spectrumPeak: 0 };
  const floats = (text, offset, count) => {
    const bytes = Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
    return new Float32Array(bytes.buffer, offset, count);
  };
  const peak = (values) => values.reduce((m, v) => Math.max(m, Math.abs(v)), 0);
  const samfd = window.SAMFD, scmfd = window.SCMFD;
  window.SAMFD = (tag, size, data) => {
    if (tag === 9) seen.scopes++;
    samfd(tag, size, data);
  };
  window.SCMFD = (ctrl, tag, size, data) => {
    seen.spectra++; seen.spectrumPeak = peak(floats(data, 12, 512));
    scmfd(ctrl, tag, size, data);
  };
  return true;
})())";

// Counts the page's animation frames from now on.
constexpr const char* kCountAnimationFramesScript =
  "window.__animationFrames = 0;"
  "(function count() { window.__animationFrames++; requestAnimationFrame(count); })(); true";
// Whether the page is seen, its animation frames and the scope frames it received.
constexpr const char* kDrawingScript =
  "[document.visibilityState, window.__animationFrames, window.__framesSeen.scopes]";

// The program's page, reached through the probe's request and answer files.
class Probe
{
public:
  explicit Probe(fs::path folder)
    : mFolder(std::move(folder))
  {
  }

  Json Ask(const std::string& script)
  {
    const int number = ++mAsked;
    const fs::path request = mFolder / ("request-" + std::to_string(number) + ".js");
    std::ofstream(request.string() + ".part") << script;
    fs::rename(request.string() + ".part", request);
    const fs::path answer = mFolder / ("answer-" + std::to_string(number) + ".json");
    const auto end = Clock::now() + kFileTimeout;
    while (Clock::now() < end && !fs::exists(answer))
      std::this_thread::sleep_for(kPollInterval);
    std::ifstream in(answer);
    Json parsed = Json::parse(in, nullptr, false);
    return parsed.is_discarded() ? Json() : parsed;
  }

  // Asks until the answer satisfies done; the last answer.
  Json AskUntil(const std::string& script, const std::function<bool(const Json&)>& done, Clock::duration timeout)
  {
    const auto end = Clock::now() + timeout;
    Json answer = Ask(script);
    while (!done(answer) && Clock::now() < end)
    {
      std::this_thread::sleep_for(kPollInterval);
      answer = Ask(script);
    }
    return answer;
  }

private:
  fs::path mFolder;
  int mAsked = 0;
};

bool IsNumberAt(const Json& value, size_t index)
{
  return value.is_array() && value.size() > index && value[index].is_number();
}

class PageInProgram : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(mInput) << "no display or no test extension";
    mFolder = TempFolder();
    mProbe = std::make_unique<Probe>(mFolder);
  }

  void TearDown() override
  {
    if (mPid > 0)
      WaitForExit(mPid, std::chrono::seconds(0));
    fs::remove_all(mFolder);
  }

  // Starts the program with the probe and waits until its page has built its controls.
  void StartProgram()
  {
    setenv("GTK_MODULES", ONDAVEL_PAGE_PROBE, 1);
    setenv("ONDAVEL_PROBE_DIR", mFolder.c_str(), 1);
    mPid = Start({});
    unsetenv("GTK_MODULES");
    unsetenv("ONDAVEL_PROBE_DIR");
    ASSERT_GT(mPid, 0);
    const Json answer = mProbe->AskUntil(
      KnobScript("Volume"), [](const Json& a) { return IsNumberAt(a["value"], 0); }, kWindowTimeout);
    ASSERT_TRUE(IsNumberAt(answer["value"], 0)) << "the page never showed its controls: " << answer.dump();
  }

  // The knob's value once it shows expected (or the last one it showed), with its centre on
  // the screen.
  Json KnobShowing(const std::string& name, double expected, double tolerance = kShownTolerance)
  {
    return mProbe->AskUntil(
      KnobScript(name),
      [&](const Json& a) {
        return IsNumberAt(a["value"], 0) && std::abs(a["value"][0].get<double>() - expected) <= tolerance;
      },
      kShowTimeout);
  }

  // Drags the Volume knob, showing kRestoredVolume, upwards with the mouse until the page shows
  // kDraggedVolume.
  void TurnVolumeUp()
  {
    const Json volume = KnobShowing("Volume", kRestoredVolume);
    ASSERT_EQ(volume["value"][0], kRestoredVolume) << volume.dump();
    const int x = volume["view"][0].get<int>() + static_cast<int>(volume["value"][1].get<double>());
    const int y = volume["view"][1].get<int>() + static_cast<int>(volume["value"][2].get<double>());
    mInput.MoveTo(x, y);
    mInput.Button(true);
    for (int step = 1; step <= kDragSteps; ++step)
      mInput.MoveTo(x, y - kDragPixels * step / kDragSteps);
    mInput.Button(false);
    const Json turned = KnobShowing("Volume", kDraggedVolume, kDragTolerance);
    ASSERT_TRUE(IsNumberAt(turned["value"], 0)) << turned.dump();
    EXPECT_NEAR(turned["value"][0].get<double>(), kDraggedVolume, kDragTolerance)
      << "the knob did not follow the mouse";
  }

  void Quit()
  {
    kill(mPid, SIGTERM);
    EXPECT_EQ(WaitForExit(mPid, kQuitTimeout), 0);
    mPid = -1;
  }

  FakeUserInput mInput;
  fs::path mFolder;
  std::unique_ptr<Probe> mProbe;
  pid_t mPid = -1;
};

TEST_F(PageInProgram, ARestoredAutosaveShowsAndATurnedKnobIsAutosavedWhileItRuns)
{
  WriteAutosave({{kVolume, kRestoredVolume}, {kRoot, kRestoredRoot}});
  StartProgram();
  const Json root = KnobShowing("Root", kRestoredRoot);
  EXPECT_TRUE(IsNumberAt(root["value"], 0) &&
              std::abs(root["value"][0].get<double>() - kRestoredRoot) <= kShownTolerance)
    << root.dump();
  TurnVolumeUp();
  const auto released = Clock::now();

  double saved = AutosavedValue(kVolume);
  while (std::abs(saved - kDraggedVolume) > kDragTolerance && Clock::now() - released < kFileTimeout)
  {
    std::this_thread::sleep_for(kPollInterval);
    saved = AutosavedValue(kVolume);
  }
  std::printf("autosave holds Volume %.2f %.1f s after the drag\n", saved,
              std::chrono::duration<double>(Clock::now() - released).count());
  EXPECT_NEAR(saved, kDraggedVolume, kDragTolerance) << "the turned knob did not reach the autosave in time";
  Quit();
}

// Closing the terminal the program was started from (SIGHUP) ends it as its Quit does: the
// change just made is in the autosave, whether or not an autosave had come since.
TEST_F(PageInProgram, ClosingItsTerminalKeepsTheLastChange)
{
  WriteAutosave({{kVolume, kRestoredVolume}});
  StartProgram();
  TurnVolumeUp();
  kill(mPid, SIGHUP);
  EXPECT_EQ(WaitForExit(mPid, kQuitTimeout), 0);
  mPid = -1;
  EXPECT_NEAR(AutosavedValue(kVolume), kDraggedVolume, kDragTolerance);
}

TEST_F(PageInProgram, BrowseOpensTheFilePanel)
{
  StartProgram();
  const Json browse = mProbe->Ask("(() => { const r = document.getElementById('browse').getBoundingClientRect();"
                                  " return [r.x + r.width / 2, r.y + r.height / 2]; })()");
  ASSERT_TRUE(IsNumberAt(browse["value"], 1)) << browse.dump();
  mInput.Click(browse["view"][0].get<int>() + static_cast<int>(browse["value"][0].get<double>()),
               browse["view"][1].get<int>() + static_cast<int>(browse["value"][1].get<double>()));

  const auto panelOpen = [](const Json& answer) {
    for (const Json& window : answer["windows"])
      if (window["type"] == "GtkFileChooserDialog" && window["mapped"] == true)
        return true;
    return false;
  };
  const Json answer = mProbe->AskUntil("true", panelOpen, kShowTimeout);
  ASSERT_TRUE(panelOpen(answer)) << "no file panel: " << answer.dump();

  // Escape in the panel closes it; the program then quits as usual.
  for (const Json& window : answer["windows"])
    if (window["type"] == "GtkFileChooserDialog")
      mInput.MoveTo(window["box"][0].get<int>() + window["box"][2].get<int>() / 2,
                    window["box"][1].get<int>() + window["box"][3].get<int>() / 2);
  mInput.Key(XK_Escape);
  const Json closed = mProbe->AskUntil(
    "true", [&](const Json& a) { return !panelOpen(a); }, kShowTimeout);
  EXPECT_FALSE(panelOpen(closed)) << "Escape left the panel open";
  Quit();
}

TEST_F(PageInProgram, SpectrumAndScopeFramesReachThePageWhileItSounds)
{
  WriteAutosave({{kVolume, kRestoredVolume}});
  StartProgram();
  ASSERT_EQ(KnobShowing("Volume", kRestoredVolume)["value"][0], kRestoredVolume) << "the autosave was not restored";
  ASSERT_EQ(mProbe->Ask(kCountFramesScript)["value"], true);
  const auto started = Clock::now();
  std::this_thread::sleep_for(kListenTime);
  const Json seen = mProbe->Ask("window.__framesSeen")["value"];
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  ASSERT_TRUE(seen.is_object()) << seen.dump();
  std::printf("in %.1f s the page received %d scope and %d spectrum frames\n", seconds, seen["scopes"].get<int>(),
              seen["spectra"].get<int>());
  EXPECT_GE(seen["scopes"].get<int>(), kMinScopesPerSecond * kListenTime.count());
  EXPECT_GE(seen["spectra"].get<int>(), kMinSpectraPerSecond * kListenTime.count());
  EXPECT_GT(seen["spectrumPeak"].get<double>(), 0.0) << "the spectrum frames are silent";
  Quit();
}

TEST_F(PageInProgram, ACoveredWindowsPageDrawsNothingAndGetsNoScopeUntilUncovered)
{
  WriteAutosave({{kVolume, kRestoredVolume}});
  StartProgram();
  ASSERT_EQ(mProbe->Ask(kCountFramesScript)["value"], true);
  ASSERT_EQ(mProbe->Ask(kCountAnimationFramesScript)["value"], true);
  const auto drawing = [](const Json& a) {
    return a["value"][0] == "visible" && a["value"][1].get<int>() > 0 && a["value"][2].get<int>() > 0;
  };
  ASSERT_TRUE(drawing(mProbe->AskUntil(kDrawingScript, drawing, kShowTimeout))) << "the page does not draw";

  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const Window cover = ondavel_e2e::MapTopLevelWindow(display, DisplayWidth(display, 0), DisplayHeight(display, 0));
  const Json hidden = mProbe->AskUntil(
    kDrawingScript, [](const Json& a) { return a["value"][0] == "hidden"; }, kShowTimeout);
  ASSERT_EQ(hidden["value"][0], "hidden") << hidden.dump();
  const Json before = mProbe->Ask(kDrawingScript)["value"];
  std::this_thread::sleep_for(kListenTime);
  EXPECT_EQ(mProbe->Ask(kDrawingScript)["value"], before) << "the covered page still draws or gets the scope";

  XDestroyWindow(display, cover);
  XCloseDisplay(display);
  const auto resumed = [&](const Json& a) {
    return a["value"][0] == "visible" && a["value"][1] > before[1] && a["value"][2] > before[2];
  };
  const Json after = mProbe->AskUntil(kDrawingScript, resumed, kShowTimeout);
  EXPECT_TRUE(resumed(after)) << "the uncovered page stays paused: " << after.dump();
  Quit();
}
} // namespace
