// A file panel left open in a real LV2 host on a virtual display (run under with-own-display.sh
// and with-own-jack.sh). The host plays the instrument with only its grain voice raised, so it
// is silent until a sample loads. Browse... in the page opens the panel; for 30 s the host's
// window is resized again and again and the page inside it follows, while the same editor
// helper stays alive inside the window; then the sample's path is typed into the panel, as a
// person would (ctrl+L, the path, Return), and the grains are heard on the host's outputs. The
// host then closes cleanly. Usage: HOST_PROGRAM PLUGIN_URI RECORDER, the recorder being
// auv3_lv2_jack_chord. Exits 0 on success.
#include "tests/support/FakeUserInput.h"
#include "tests/support/HostUnderTest.h"
#include "tests/support/WavBytes.h"

#include <X11/keysym.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using ondavel_e2e::Attributes;
using ondavel_e2e::WaitFor;

constexpr auto kPanelLeftOpen = 30s;
constexpr auto kBetweenResizes = 5s;

Display* gDisplay = nullptr;
ondavel_e2e::HostProcess gHost;
// The sample's folder, removed at the end whatever the outcome.
const std::filesystem::path gFolder = "/tmp/ondavel-panel-" + std::to_string(getpid());

int Fail(const std::string& why)
{
  std::fprintf(stderr, "panel test failed: %s\n", why.c_str());
  gHost.Kill();
  std::filesystem::remove_all(gFolder);
  return 1;
}

// Runs the recorder on the host's outputs; true when it passes.
bool Recorder(const std::string& recorder, const char* mode, const std::string& client, const char* seconds)
{
  const std::string command = recorder + " " + mode + " " + client + " " + seconds;
  return std::system(command.c_str()) == 0;
}

// The helper's windows straight under the root: its panels and their messages, once its own
// window went into the host's.
std::vector<Window> HelperPanels()
{
  std::vector<Window> panels;
  for (const Window window : ondavel_e2e::ChildWindows(gDisplay, DefaultRootWindow(gDisplay)))
    if (Attributes(gDisplay, window).map_state == IsViewable &&
        ondavel_e2e::FindWindowOfClass(gDisplay, window, ondavel_e2e::kEditorHelperClass) == window)
      panels.push_back(window);
  return panels;
}

Window HelperPanel()
{
  const std::vector<Window> panels = HelperPanels();
  return panels.empty() ? 0 : panels.front();
}

// The process that owns window, as it says itself; 0 when it does not say.
pid_t OwnerOf(Window window)
{
  Atom type = 0;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  pid_t pid = 0;
  if (XGetWindowProperty(gDisplay, window, XInternAtom(gDisplay, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type,
                         &format, &items, &after, &data) == Success &&
      data && items == 1)
    pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
  if (data)
    XFree(data);
  return pid;
}

// A short sine as a 16-bit WAV file whose path types without Shift.
std::string WriteSample()
{
  std::filesystem::create_directories(gFolder);
  constexpr unsigned kRate = 48000;
  std::vector<float> samples(kRate);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 220.0 * i / kRate));
  const std::vector<unsigned char> wav = test_support::MakeWav(test_support::WavFormat::Pcm16, 1, kRate, samples);
  const std::string path = (gFolder / "grains.wav").string();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
  return path;
}

// Where a point of the window lies on the screen.
std::pair<int, int> OnScreen(Window window, int x, int y)
{
  int rootX = 0;
  int rootY = 0;
  Window unused = 0;
  XTranslateCoordinates(gDisplay, window, DefaultRootWindow(gDisplay), x, y, &rootX, &rootY, &unused);
  return {rootX, rootY};
}

} // namespace

int main(int argc, char** argv)
{
  if (argc != 4)
    return Fail("usage: HOST_PROGRAM PLUGIN_URI RECORDER");
  const std::string recorder = argv[3];
  gDisplay = XOpenDisplay(nullptr);
  if (!gDisplay)
    return Fail("no display");
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; }); // windows come and go under us
  ondavel_e2e::FakeUserInput user;
  if (!user)
    return Fail("no input extension");
  const std::string sample = WriteSample();
  const std::string client = "ondavel_panel_" + std::to_string(getpid());
  if (!gHost.Start({argv[1], "--jack-name", client, "-x", "-c", "ch2_volume=100", argv[2]}))
    return Fail(std::string("cannot start ") + argv[1]);

  Window helper = 0;
  Window toplevel = 0;
  if (!WaitFor([&] { return ondavel_e2e::FindEmbeddedEditor(gDisplay, helper, toplevel); }, 60s) ||
      !WaitFor([&] { return ondavel_e2e::DistinctColours(gDisplay, helper) >= ondavel_e2e::kDrawnPageColours; }, 60s))
    return Fail("the page did not show inside the host's window");
  const pid_t helperPid = OwnerOf(helper);
  if (helperPid <= 0)
    return Fail("the editor helper's window names no process");
  if (!Recorder(recorder, "silence", client, "0.5"))
    return Fail("the instrument sounds before a sample is loaded");

  // Browse... is the page's first control: a click on the bar's left edge, then Tab and Return.
  // The page takes the keyboard a moment after the click, a moment nothing on the screen shows:
  // a person who sees no panel tries again, more slowly.
  bool opened = false;
  for (int attempt = 1; attempt <= 5 && !opened; ++attempt)
  {
    const auto [x, y] = OnScreen(helper, 8, 8);
    user.Click(x, y);
    std::this_thread::sleep_for(attempt * 300ms);
    user.Key(XK_Tab);
    user.Key(XK_Return);
    opened = WaitFor([] { return HelperPanel() != 0; }, 10s);
  }
  if (!opened)
    return Fail("Browse... opened no panel");

  // The panel stays open; the host's window keeps following resizes and the helper lives on.
  const XWindowAttributes outer = Attributes(gDisplay, toplevel);
  const XWindowAttributes inner = Attributes(gDisplay, helper);
  const auto end = std::chrono::steady_clock::now() + kPanelLeftOpen;
  for (int step = 1; std::chrono::steady_clock::now() < end; ++step)
  {
    const int grow = step % 2 == 1 ? 160 : 0;
    XResizeWindow(gDisplay, toplevel, outer.width + grow, outer.height + grow / 2);
    XFlush(gDisplay);
    if (!WaitFor([&] { return Attributes(gDisplay, helper).width == inner.width + grow; }, 20s))
      return Fail("with the panel open, the page did not follow the host's window to width " +
                  std::to_string(inner.width + grow) + " (step " + std::to_string(step) + ")");
    if (ondavel_e2e::TopLevelOf(gDisplay, helper) != toplevel || OwnerOf(helper) != helperPid ||
        kill(helperPid, 0) != 0)
      return Fail("the editor helper did not stay in the host's window with the panel open");
    if (HelperPanel() == 0)
      return Fail("the panel closed by itself");
    std::this_thread::sleep_for(kBetweenResizes);
  }

  // The person types the sample's path into the panel and opens it. The panel completes the
  // path as it is typed, and may lose a race with fast typing: a person who sees the panel
  // stay, or a message about a folder it could not show, dismisses that and types it again.
  const Window panel = HelperPanel();
  const XWindowAttributes panelBox = Attributes(gDisplay, panel);
  const auto [panelX, panelY] = OnScreen(panel, panelBox.width / 2, panelBox.height / 2);
  bool closed = false;
  for (int attempt = 1; attempt <= 5 && !closed; ++attempt)
  {
    if (HelperPanels().size() > 1)
      user.Key(XK_Return); // the message's OK
    user.MoveTo(panelX, panelY);
    user.ControlKey(XK_l);
    user.ControlKey(XK_a);
    user.Type(sample.c_str());
    std::this_thread::sleep_for(attempt * 300ms);
    user.Key(XK_Return);
    closed = WaitFor([] { return HelperPanel() == 0; }, 5s);
  }
  if (!closed)
    return Fail("the panel did not close after the path was typed");
  if (!WaitFor([&] { return Recorder(recorder, "sound", client, "1"); }, 60s))
    return Fail("no grains are heard after the sample was chosen");
  if (OwnerOf(helper) != helperPid)
    return Fail("the editor helper changed");

  ondavel_e2e::CloseTopLevel(gDisplay, toplevel);
  int status = -1;
  if (!gHost.WaitForExit(30s, status))
    return Fail("the host did not end after its window was closed");
  std::filesystem::remove_all(gFolder);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return Fail("the host ended with status " + std::to_string(status));
  std::printf("the panel stayed open %lld s with the host responsive, and the chosen sample sounds\n",
              static_cast<long long>(kPanelLeftOpen.count()));
  return 0;
}
