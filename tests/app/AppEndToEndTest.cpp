// The real program on a virtual display, with a PulseAudio null sink as its only audio device
// (run-app-e2e.sh sets both up): screenshot mode writes a picture of the window showing the
// page with its controls and exits, and without its page says what is missing and fails; a
// normal start plays on the null sink, shows its page, restores the autosave (here one that
// raises the chord voice's volume, so the recording of the sink holds the chord) and quits
// cleanly on SIGTERM, leaving the autosave for the next start. Prints the time from start to
// the page's first frame and the resident memory of the program and its web processes once
// the page has loaded.
#include <X11/keysym.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "instrument/OndavelParams.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/EndToEndTimeouts.h"
#include "tests/support/FakeUserInput.h"

namespace
{
namespace fs = std::filesystem;
using namespace ondavel_e2e;

constexpr int kEditorWidth = 1328;
constexpr int kEditorHeight = 747;
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
// A blank or half-drawn client area has a handful of colours; the page's drawings have many.
constexpr size_t kPageColours = 200;
// The page's controls stand in a band along its bottom edge: their labels, values and rings
// make sharp edges there, which the soft drawings behind them (all a page that shows only its
// header has there) do not.
constexpr int kControlsBand = 150;
constexpr int kSharpStep = 60; // a luminance step between neighbouring pixels
constexpr int kControlsEdges = 1000;
constexpr auto kSettleTime = std::chrono::seconds(3);

// The recording of the sink's monitor, and the chord it must hold: the default root (110 Hz)
// and chord (major: 0, 4, 7 and 12 semitones), with the sub-octave saw at half the root.
constexpr int kRecordRate = 48000;
constexpr double kRecordSeconds = 2.0;
constexpr double kMonitorBurstSeconds = 4.0;
constexpr double kChordVolumePercent = 60.0;
constexpr double kRootHz = 110.0;
constexpr int kChordSemitones[] = {0, 4, 7, 12};
constexpr double kPeakSearchHz = 4.0; // detune and vibrato spread each note a little
constexpr double kProbeStepHz = 0.25;
// Frequencies between the notes and their first partials, where the chord puts little.
constexpr double kGapHz[] = {80.0, 124.0, 151.0, 192.0, 250.0};
constexpr double kChordOverGap = 10.0; // 20 dB

// Distinct colours in the bottom part of the picture, where the editor's client area is.
size_t ClientColours(GdkPixbuf* pixbuf)
{
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  std::unordered_set<uint32_t> colours;
  for (int y = std::max(0, height - kEditorHeight); y < height; ++y)
    for (int x = 0; x < width; ++x)
    {
      const guchar* p = pixels + y * stride + x * channels;
      colours.insert((uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]);
    }
  return colours.size();
}

// Pixels of the band of rows [top, bottom) whose luminance differs from their right neighbour's
// by at least kSharpStep.
int SharpEdges(GdkPixbuf* pixbuf, int top, int bottom)
{
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  const auto luminance = [&](int x, int y) {
    const guchar* p = pixels + y * stride + x * channels;
    return (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000;
  };
  int edges = 0;
  for (int y = std::max(0, top); y < bottom; ++y)
    for (int x = 0; x + 1 < width; ++x)
      edges += std::abs(luminance(x, y) - luminance(x + 1, y)) >= kSharpStep;
  return edges;
}

// Resident memory of the process, and with family also of every process below it, in KiB.
long ResidentKiB(pid_t root, bool family = true)
{
  std::vector<pid_t> processes{root};
  for (size_t i = 0; family && i < processes.size(); ++i)
    for (const auto& entry : fs::directory_iterator("/proc"))
    {
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
        continue;
      std::istringstream rest(line.substr(line.rfind(')') + 2));
      char state;
      pid_t parent;
      if (rest >> state >> parent && parent == processes[i])
        processes.push_back(std::stoi(entry.path().filename().string()));
    }
  long total = 0;
  for (pid_t pid : processes)
  {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmRSS:", 0) == 0)
        total += std::stol(line.substr(6));
  }
  return total;
}

// The strongest DFT magnitude within kPeakSearchHz of frequency.
double PeakNear(const std::vector<float>& samples, double frequency)
{
  double best = 0;
  for (double f = frequency - kPeakSearchHz; f <= frequency + kPeakSearchHz; f += kProbeStepHz)
  {
    double re = 0, im = 0;
    const double step = 2 * std::numbers::pi * f / kRecordRate;
    for (size_t n = 0; n < samples.size(); ++n)
    {
      re += samples[n] * std::cos(step * n);
      im -= samples[n] * std::sin(step * n);
    }
    best = std::max(best, std::hypot(re, im));
  }
  return best;
}

// The null sink renders as far ahead as its player's buffer asks, so its monitor delivers in
// bursts up to a few seconds apart: record long enough to catch kRecordSeconds whole.
std::vector<float> RecordSinkMonitor()
{
  const std::string command =
    "timeout " + std::to_string(kRecordSeconds + kMonitorBurstSeconds) +
    " parec -d ondavel_test.monitor --raw --format=float32le --channels=1 --rate=" + std::to_string(kRecordRate);
  const std::string raw = Output(command.c_str());
  std::vector<float> samples(raw.size() / sizeof(float));
  std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
  samples.resize(std::min(samples.size(), static_cast<size_t>(kRecordRate * kRecordSeconds)));
  return samples;
}

TEST(AppEndToEnd, ScreenshotModeWritesAPictureOfTheWindowShowingThePage)
{
  const fs::path folder = TempFolder();
  const fs::path shot = folder / "window.png";
  const pid_t pid = Start({"--screenshot", shot.string()});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitForExit(pid, kWindowTimeout), 0);
  GError* error = nullptr;
  GdkPixbuf* picture = gdk_pixbuf_new_from_file(shot.c_str(), &error);
  ASSERT_NE(picture, nullptr) << (error ? error->message : "");
  EXPECT_EQ(gdk_pixbuf_get_width(picture), kEditorWidth);
  EXPECT_GT(gdk_pixbuf_get_height(picture), kEditorHeight); // the menu bar sits above the page
  const size_t colours = ClientColours(picture);
  EXPECT_GE(colours, kPageColours);
  const int height = gdk_pixbuf_get_height(picture);
  const int controlEdges = SharpEdges(picture, height - kControlsBand, height);
  EXPECT_GE(controlEdges, kControlsEdges) << "the picture does not show the page's controls";
  std::printf("screenshot: %dx%d, %zu colours in the page's area, %d sharp edges where its controls stand\n",
              gdk_pixbuf_get_width(picture), height, colours, controlEdges);
  g_object_unref(picture);
  fs::remove_all(folder);
}

TEST(AppEndToEnd, WithoutItsPageScreenshotModeSaysWhatIsMissingAndExitsWithStatus1)
{
  // The program alone in a folder, without the web/ folder beside it.
  const fs::path folder = TempFolder();
  const fs::path program = folder / "Ondavel";
  fs::copy_file(getenv("ONDAVEL_PROGRAM"), program);
  const std::string run =
    program.string() + " --screenshot " + (folder / "window.png").string() + " 2>&1; echo status $?";
  const std::string output = Output(run.c_str());
  EXPECT_NE(output.find("web/index.html was not found"), std::string::npos) << output;
  EXPECT_NE(output.find("status 1"), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(folder / "window.png"));
  fs::remove_all(folder);
}

TEST(AppEndToEnd, ScreenshotModeExitsWithStatus1WhenThePictureCannotBeWritten)
{
  const fs::path folder = TempFolder();
  const pid_t pid = Start({"--screenshot", (folder / "missing" / "window.png").string()});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitForExit(pid, kWindowTimeout), 1);
  EXPECT_FALSE(fs::exists(folder / "missing"));
  fs::remove_all(folder);
}

TEST(AppEndToEnd, PlaysTheChordOnTheNullSinkWithItsPageAndQuitsOnTerminate)
{
  ASSERT_TRUE(gdk_init_check(nullptr, nullptr));
  WriteAutosave({{kVolume, kChordVolumePercent}});
  GdkWindow* root = gdk_get_default_root_window();
  const auto started = Clock::now();
  const pid_t pid = Start({});
  ASSERT_GT(pid, 0);

  // The page's first frame: the window's client area, centred on the screen, fills with it.
  const int x = kScreenWidth / 2 - kEditorWidth / 2;
  const int y = kScreenHeight / 2 - kEditorHeight / 2;
  double firstFrameMs = -1;
  while (Clock::now() - started < kWindowTimeout && firstFrameMs < 0)
  {
    std::this_thread::sleep_for(kPollInterval);
    GdkPixbuf* screen = gdk_pixbuf_get_from_window(root, x, y, kEditorWidth, kEditorHeight + 40);
    if (screen && ClientColours(screen) >= kPageColours)
      firstFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    if (screen)
      g_object_unref(screen);
  }
  EXPECT_GE(firstFrameMs, 0) << "the page never showed";
  std::this_thread::sleep_for(kSettleTime);
  std::printf("start to the page's first frame: %.0f ms; resident memory with the page loaded: %.1f MiB, "
              "%.1f MiB with its web processes\n",
              firstFrameMs, ResidentKiB(pid, false) / 1024.0, ResidentKiB(pid) / 1024.0);

  // The instrument's stream plays into the null sink.
  const std::string streams = Output("pactl list short sink-inputs");
  const std::string sinks = Output("pactl list short sinks");
  EXPECT_NE(streams, "") << "no stream on the sound server";
  EXPECT_NE(sinks.find("ondavel_test"), std::string::npos);

  const std::vector<float> recording = RecordSinkMonitor();
  ASSERT_GT(recording.size(), static_cast<size_t>(kRecordRate)) << "parec recorded nothing";
  double quietest = INFINITY, loudestGap = 0;
  for (const int semitones : kChordSemitones)
    quietest = std::min(quietest, PeakNear(recording, kRootHz * std::exp2(semitones / 12.0)));
  for (const double gap : kGapHz)
    loudestGap = std::max(loudestGap, PeakNear(recording, gap));
  std::printf("chord notes at least %.1f, gaps at most %.1f (DFT magnitude)\n", quietest, loudestGap);
  EXPECT_GT(quietest, kChordOverGap * loudestGap) << "the recording does not hold the chord";

  kill(pid, SIGTERM);
  EXPECT_EQ(WaitForExit(pid, kQuitTimeout), 0);
  EXPECT_EQ(Output("pactl list short sink-inputs"), "");
  const char* config = getenv("XDG_CONFIG_HOME");
  ASSERT_NE(config, nullptr);
  std::ifstream settings(fs::path(config) / "Ondavel" / "settings.ini");
  std::stringstream text;
  text << settings.rdbuf();
  EXPECT_NE(text.str().find("[audio]"), std::string::npos);
  EXPECT_EQ(AutosavedValue(kVolume), kChordVolumePercent); // the next start restores it
}

// A JACK driver without its server has no output to play on: the start asks, in a message box,
// to check the audio settings. A termination signal while the box shows ends the program with
// status 0.
TEST(AppEndToEnd, TerminateWhileAMessageBoxShowsEndsTheProgram)
{
  const char* config = getenv("XDG_CONFIG_HOME");
  ASSERT_NE(config, nullptr);
  const fs::path settings = fs::path(config) / "Ondavel" / "settings.ini";
  fs::create_directories(settings.parent_path());
  std::ofstream(settings) << "[audio]\ndriver=JACK\n";
  const pid_t pid = Start({});
  ASSERT_GT(pid, 0);
  const auto started = Clock::now();
  bool boxShown = false;
  while (!boxShown && Clock::now() - started < kWindowTimeout)
  {
    std::this_thread::sleep_for(kPollInterval);
    boxShown = Output("xwininfo -root -tree").find("\"Error\"") != std::string::npos;
  }
  EXPECT_TRUE(boxShown) << "no message box asked to check the audio settings";
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitForExit(pid, kQuitTimeout), 0);
  fs::remove(settings); // the next start chooses its driver afresh
}

// Top-level windows of the display with this title.
int WindowsTitled(const std::string& title)
{
  const std::string tree = Output("xwininfo -root -tree");
  const std::string quoted = "\"" + title + "\"";
  int count = 0;
  for (size_t at = tree.find(quoted); at != std::string::npos; at = tree.find(quoted, at + 1))
    ++count;
  return count;
}

template <class Condition>
bool WaitFor(Condition condition, Clock::duration timeout)
{
  const auto end = Clock::now() + timeout;
  while (!condition() && Clock::now() < end)
    std::this_thread::sleep_for(kPollInterval);
  return condition();
}

// Ctrl+, opens Preferences; pressed again in Preferences (whose menu bar offers it too) it
// opens no second one. A termination signal while Preferences is open ends the program with
// status 0.
TEST(AppEndToEnd, PreferencesOpensOnceAndATerminationSignalEndsItsLoop)
{
  const pid_t pid = Start({"--no-io"});
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitFor([] { return WindowsTitled("Ondavel") > 0; }, kWindowTimeout));
  std::this_thread::sleep_for(kSettleTime); // the window is shown and has the keyboard
  FakeUserInput input;
  ASSERT_TRUE(input) << "no display or no test extension";
  input.MoveTo(kScreenWidth / 2, kScreenHeight / 2);
  input.ControlKey(XK_comma);
  EXPECT_TRUE(WaitFor([] { return WindowsTitled("Preferences") == 1; }, kShowTimeout)) << "Preferences did not open";
  input.ControlKey(XK_comma);
  std::this_thread::sleep_for(kSettleTime);
  EXPECT_EQ(WindowsTitled("Preferences"), 1);
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitForExit(pid, kQuitTimeout), 0);
}
} // namespace
