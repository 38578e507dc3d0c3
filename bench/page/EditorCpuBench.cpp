// What an open editor costs where the user meets it: starts a program (a plug-in host showing
// the instrument's editor, or the standalone program) on the current display, finds the window
// of the given class that shows the page and the process that owns it (the editor helper, or
// the program), and measures, for each state of the window in turn, the CPU of that process and
// of the web processes it started, and the frames painted onto the window a second (XDamage):
//   shown      nothing over the window
//   covered    a window over the whole screen
//   minimised  iconified through the window manager (skipped without one)
//   unmapped   the host's window hidden
//   reshown    shown again: drawing must come back
// Prints one line of name=value figures a state.
//
//   bench_editor_cpu SECONDS WINDOW_CLASS PROGRAM [ARGS...]
#include "tests/support/ProcessCpu.h"
#include "tests/support/EndToEndTimeouts.h"
#include "tests/support/XWindowTree.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using ondavel_e2e::WaitFor;

constexpr auto kStartLimit = 90s;
constexpr auto kSettle = 3s; // a state's first moments (a full repaint, a paused loop) are not measured
// A page that has drawn its controls shows many colours; an empty window shows one or two.
constexpr size_t kDrawnColours = 16;
// Damage closer together than this belongs to one painted frame.
constexpr auto kFrameGap = 4ms;

Display* gDisplay = nullptr;

long CardinalProperty(Window window, const char* name)
{
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  long value = 0;
  if (XGetWindowProperty(gDisplay, window, XInternAtom(gDisplay, name, False), 0, 1, False, AnyPropertyType, &type,
                         &format, &count, &after, &data) == Success &&
      data && count == 1 && format == 32)
    value = *reinterpret_cast<long*>(data);
  if (data)
    XFree(data);
  return value;
}

bool HasProperty(Window window, const char* name)
{
  int count = 0;
  Atom* atoms = XListProperties(gDisplay, window, &count);
  const Atom wanted = XInternAtom(gDisplay, name, False);
  bool found = false;
  for (int i = 0; i < count; ++i)
    found = found || atoms[i] == wanted;
  if (atoms)
    XFree(atoms);
  return found;
}

// The window a window manager manages for the window that holds window (the one carrying
// WM_STATE), or the top-level window without a manager.
Window ClientWindowOf(Window window)
{
  for (Window up = window; up != 0 && up != DefaultRootWindow(gDisplay); up = ondavel_e2e::ParentWindow(gDisplay, up))
    if (HasProperty(up, "WM_STATE"))
      return up;
  return ondavel_e2e::TopLevelOf(gDisplay, window);
}

bool Viewable(Window window)
{
  XWindowAttributes attributes{};
  return XGetWindowAttributes(gDisplay, window, &attributes) && attributes.map_state == IsViewable;
}

bool HasWindowManager() { return CardinalProperty(DefaultRootWindow(gDisplay), "_NET_SUPPORTING_WM_CHECK") != 0; }

size_t Colours(Window window)
{
  XWindowAttributes attributes{};
  XGetWindowAttributes(gDisplay, window, &attributes);
  XImage* image = attributes.width > 0
                    ? XGetImage(gDisplay, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap)
                    : nullptr;
  if (!image)
    return 0;
  std::set<unsigned long> colours;
  for (int y = 0; y < attributes.height; y += 4)
    for (int x = 0; x < attributes.width; x += 4)
      colours.insert(XGetPixel(image, x, y));
  XDestroyImage(image);
  return colours.size();
}

// Counts the frames painted onto a window, from its damage.
class FrameCounter
{
public:
  explicit FrameCounter(Window window)
  {
    int error = 0;
    if (XDamageQueryExtension(gDisplay, &mEventBase, &error))
      mDamage = XDamageCreate(gDisplay, window, XDamageReportNonEmpty);
  }

  // Handles the events that came for up to duration; returns the frames among them.
  int Run(Clock::duration duration)
  {
    int frames = 0;
    const Clock::time_point end = Clock::now() + duration;
    Clock::time_point last{};
    while (Clock::now() < end)
    {
      while (XPending(gDisplay) > 0)
      {
        XEvent event;
        XNextEvent(gDisplay, &event);
        if (mDamage && event.type == mEventBase + XDamageNotify)
        {
          XDamageSubtract(gDisplay, mDamage, None, None);
          const Clock::time_point now = Clock::now();
          if (now - last > kFrameGap)
            ++frames;
          last = now;
        }
      }
      std::this_thread::sleep_for(1ms);
    }
    return frames;
  }

private:
  int mEventBase = 0;
  Damage mDamage = 0;
};

struct State
{
  const char* name;
  std::function<void()> enter;
  std::function<void()> leave;
};

} // namespace

int main(int argc, char** argv)
{
  if (argc < 4 || std::atoi(argv[1]) <= 0)
  {
    std::fprintf(stderr, "usage: %s SECONDS WINDOW_CLASS PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }
  const auto measure = std::chrono::seconds(std::atoi(argv[1]));
  const char* windowClass = argv[2];
  gDisplay = XOpenDisplay(nullptr);
  if (!gDisplay)
  {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; }); // windows come and go under us

  // A host's console stays open (a host may end at its end), on a pipe nobody writes.
  int console[2];
  if (pipe(console) != 0)
    return 1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, console[0], STDIN_FILENO);
  pid_t program = -1;
  if (posix_spawnp(&program, argv[3], &actions, nullptr, argv + 3, environ) != 0)
  {
    std::fprintf(stderr, "cannot start %s\n", argv[3]);
    return 1;
  }
  posix_spawn_file_actions_destroy(&actions);
  close(console[0]);
  const auto stop = [&](int status) {
    kill(program, SIGTERM);
    if (!WaitFor([&] { return waitpid(program, nullptr, WNOHANG) == program; }, 10s))
    {
      kill(program, SIGKILL);
      waitpid(program, nullptr, 0);
    }
    return status;
  };

  Window page = 0;
  const bool shown = WaitFor(
    [&] {
      page = ondavel_e2e::FindWindowOfClass(gDisplay, DefaultRootWindow(gDisplay), windowClass, true);
      return page != 0 && CardinalProperty(page, "_NET_WM_PID") != 0 && Colours(page) >= kDrawnColours;
    },
    kStartLimit);
  if (!shown)
  {
    std::fprintf(stderr, "no window of class %s showed a page\n", windowClass);
    return stop(1);
  }
  const int editor = static_cast<int>(CardinalProperty(page, "_NET_WM_PID"));
  const Window client = ClientWindowOf(page);
  FrameCounter frames(page);

  Window cover = 0;
  std::vector<State> states = {
    {"shown", [] {}, [] {}},
    {"covered",
     [&] {
       XSetWindowAttributes attributes{};
       attributes.override_redirect = True;
       attributes.background_pixel = BlackPixel(gDisplay, DefaultScreen(gDisplay));
       const Screen* screen = DefaultScreenOfDisplay(gDisplay);
       cover =
         XCreateWindow(gDisplay, DefaultRootWindow(gDisplay), 0, 0, screen->width, screen->height, 0, CopyFromParent,
                       InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
       XMapRaised(gDisplay, cover);
     },
     [&] { XDestroyWindow(gDisplay, cover); }},
    {"minimised", [&] { XIconifyWindow(gDisplay, client, DefaultScreen(gDisplay)); },
     [&] { XMapRaised(gDisplay, client); }},
    {"unmapped", [&] { XUnmapWindow(gDisplay, client); }, [&] { XMapRaised(gDisplay, client); }},
    {"reshown", [] {}, [] {}},
  };
  if (!HasWindowManager())
    std::erase_if(states, [](const State& state) { return std::string(state.name) == "minimised"; });

  for (const State& state : states)
  {
    state.enter();
    XSync(gDisplay, False);
    frames.Run(kSettle);
    const double editorBefore = ondavel_bench::ProcessCpuMs(editor);
    const double webBefore = ondavel_bench::DescendantsCpuMs(editor);
    const double programBefore = program != editor ? ondavel_bench::ProcessCpuMs(program) : 0;
    const Clock::time_point begin = Clock::now();
    const int painted = frames.Run(measure);
    const double wallMs = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
    const double editorCore = 100 * (ondavel_bench::ProcessCpuMs(editor) - editorBefore) / wallMs;
    const double webCore = 100 * (ondavel_bench::DescendantsCpuMs(editor) - webBefore) / wallMs;
    std::printf("state=%s editor=%.1f%% web=%.1f%% total=%.1f%% painted_fps=%.1f", state.name, editorCore, webCore,
                editorCore + webCore, painted * 1000 / wallMs);
    if (program != editor)
      std::printf(" host=%.1f%%", 100 * (ondavel_bench::ProcessCpuMs(program) - programBefore) / wallMs);
    std::printf("\n");
    std::fflush(stdout);
    state.leave();
    XSync(gDisplay, False);
    // A window manager maps a restored window when it gets to it; the next state starts from there.
    if (!WaitFor([&] { return Viewable(page); }, 20s))
    {
      std::fprintf(stderr, "the window did not come back after %s\n", state.name);
      return stop(1);
    }
  }
  close(console[1]);
  return stop(0);
}
