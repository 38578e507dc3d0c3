// The real program on a virtual display, with a PulseAudio null sink as its only audio device
// (run-app-e2e.sh sets both up): screenshot mode writes a picture of the window showing the
// page and exits; a normal start plays on the null sink, shows its page and quits cleanly on
// SIGTERM. Prints the time from start to the page's first frame and the resident memory of
// the program and its web processes once the page has loaded.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

extern char** environ;

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kEditorWidth = 1328;
constexpr int kEditorHeight = 747;
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
// A blank or half-drawn client area has a handful of colours; the page's drawings have many.
constexpr size_t kPageColours = 200;
constexpr auto kStartTimeout = std::chrono::seconds(60);
constexpr auto kQuitTimeout = std::chrono::seconds(15);
constexpr auto kPollInterval = std::chrono::milliseconds(50);
constexpr auto kSettleTime = std::chrono::seconds(3);

const char* Program()
{
  const char* program = getenv("ONDAVEL_PROGRAM");
  return program ? program : "Ondavel";
}

pid_t Start(const std::vector<std::string>& args)
{
  std::vector<char*> argv{const_cast<char*>(Program())};
  for (const auto& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, Program(), nullptr, nullptr, argv.data(), environ) != 0)
    return -1;
  return pid;
}

// The exit status, or -1 when the program did not end in time (it is then killed).
int WaitForExit(pid_t pid, Clock::duration timeout)
{
  const auto end = Clock::now() + timeout;
  int status = 0;
  while (Clock::now() < end)
  {
    if (waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(kPollInterval);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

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

// Resident memory of the process and every process below it, in KiB.
long ResidentKiB(pid_t root)
{
  std::vector<pid_t> family{root};
  for (size_t i = 0; i < family.size(); ++i)
    for (const auto& entry : fs::directory_iterator("/proc"))
    {
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
        continue;
      std::istringstream rest(line.substr(line.rfind(')') + 2));
      char state;
      pid_t parent;
      if (rest >> state >> parent && parent == family[i])
        family.push_back(std::stoi(entry.path().filename().string()));
    }
  long total = 0;
  for (pid_t pid : family)
  {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmRSS:", 0) == 0)
        total += std::stol(line.substr(6));
  }
  return total;
}

std::string Output(const char* command)
{
  std::string out;
  if (FILE* pipe = popen(command, "r"))
  {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe))
      out += buffer;
    pclose(pipe);
  }
  return out;
}

fs::path TempFolder()
{
  char pattern[] = "/tmp/ondavel-e2e-XXXXXX";
  return mkdtemp(pattern);
}

TEST(AppEndToEnd, ScreenshotModeWritesAPictureOfTheWindowShowingThePage)
{
  const fs::path folder = TempFolder();
  const fs::path shot = folder / "window.png";
  const pid_t pid = Start({"--screenshot", shot.string()});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitForExit(pid, kStartTimeout), 0);
  GError* error = nullptr;
  GdkPixbuf* picture = gdk_pixbuf_new_from_file(shot.c_str(), &error);
  ASSERT_NE(picture, nullptr) << (error ? error->message : "");
  EXPECT_EQ(gdk_pixbuf_get_width(picture), kEditorWidth);
  EXPECT_GT(gdk_pixbuf_get_height(picture), kEditorHeight); // the menu bar sits above the page
  const size_t colours = ClientColours(picture);
  EXPECT_GE(colours, kPageColours);
  std::printf("screenshot: %dx%d, %zu colours in the page's area\n", gdk_pixbuf_get_width(picture),
              gdk_pixbuf_get_height(picture), colours);
  g_object_unref(picture);
  fs::remove_all(folder);
}

TEST(AppEndToEnd, ScreenshotModeExitsWithStatus1WhenThePictureCannotBeWritten)
{
  const fs::path folder = TempFolder();
  const pid_t pid = Start({"--screenshot", (folder / "missing" / "window.png").string()});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitForExit(pid, kStartTimeout), 1);
  EXPECT_FALSE(fs::exists(folder / "missing"));
  fs::remove_all(folder);
}

TEST(AppEndToEnd, PlaysOnTheNullSinkShowsItsPageAndQuitsOnTerminate)
{
  ASSERT_TRUE(gdk_init_check(nullptr, nullptr));
  GdkWindow* root = gdk_get_default_root_window();
  const auto started = Clock::now();
  const pid_t pid = Start({});
  ASSERT_GT(pid, 0);

  // The page's first frame: the window's client area, centred on the screen, fills with it.
  const int x = kScreenWidth / 2 - kEditorWidth / 2;
  const int y = kScreenHeight / 2 - kEditorHeight / 2;
  double firstFrameMs = -1;
  while (Clock::now() - started < kStartTimeout && firstFrameMs < 0)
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
  const long residentKiB = ResidentKiB(pid);
  std::printf("start to the page's first frame: %.0f ms; resident memory with the page loaded: %.1f MiB "
              "(program and its web processes)\n",
              firstFrameMs, residentKiB / 1024.0);

  // The instrument's stream plays into the null sink.
  const std::string streams = Output("pactl list short sink-inputs");
  const std::string sinks = Output("pactl list short sinks");
  EXPECT_NE(streams, "") << "no stream on the sound server";
  EXPECT_NE(sinks.find("ondavel_test"), std::string::npos);

  kill(pid, SIGTERM);
  EXPECT_EQ(WaitForExit(pid, kQuitTimeout), 0);
  EXPECT_EQ(Output("pactl list short sink-inputs"), "");
  const char* config = getenv("XDG_CONFIG_HOME");
  ASSERT_NE(config, nullptr);
  std::ifstream settings(fs::path(config) / "Ondavel" / "settings.ini");
  std::stringstream text;
  text << settings.rdbuf();
  EXPECT_NE(text.str().find("[audio]"), std::string::npos);
}
} // namespace
