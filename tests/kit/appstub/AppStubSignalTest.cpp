// A termination signal while modal windows run inside each other (a dialog of the window layer,
// a message box in it, a file panel in that) ends every loop: each returns as if closed, the
// main loop ends, the terminate message still comes and the stub answers 0. A signal while a
// message box shows during loading ends the program before it launches. SIGHUP and SIGQUIT end
// the program as SIGTERM and SIGINT do; a second SIGQUIT before it has ended dumps core. This
// test program is the program: it defines SWELLAppMain itself.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/resource.h"
#include "kit/appstub/SwellApplication.h"

namespace
{
const SWELL_MenuGen_Entry kMainMenu[] = {
  {"Test", kSwellMenuPopup, 0},
  {nullptr, kSwellMenuEndPopup, 0},
};

enum class Scenario
{
  kNestedModals,
  kBoxWhileLoading,
  kSignalOnceLaunched
};
Scenario gScenario = Scenario::kNestedModals;
int gSignal = 0;
int gSignalTimes = 0;

std::vector<int> gMessages;
std::vector<std::string> gEvents; // what each modal window answered, innermost first
std::vector<UINT> gDialogMessages;
int gLateBoxAnswer = 0;

// Once a visible window of the given kind shows, the signal comes.
gboolean SignalOnceShown(gpointer kind)
{
  bool shown = false;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next)
    shown |= G_TYPE_CHECK_INSTANCE_TYPE(w->data, GPOINTER_TO_SIZE(kind)) && gtk_widget_get_mapped(GTK_WIDGET(w->data));
  g_list_free(windows);
  if (!shown)
    return G_SOURCE_CONTINUE;
  kill(getpid(), SIGTERM);
  return G_SOURCE_REMOVE;
}

// The file panel, run by the toolkit as the program's panels are.
gboolean RunFilePanel(gpointer)
{
  GtkWidget* panel = gtk_file_chooser_dialog_new("Open", nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                                 GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  g_timeout_add(50, SignalOnceShown, GSIZE_TO_POINTER(GTK_TYPE_FILE_CHOOSER_DIALOG));
  const int response = gtk_dialog_run(GTK_DIALOG(panel));
  gtk_widget_destroy(panel);
  gEvents.push_back(response == GTK_RESPONSE_DELETE_EVENT ? "panel closed" : "panel answered");
  return G_SOURCE_REMOVE;
}

INT_PTR DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM)
{
  gDialogMessages.push_back(msg);
  if (msg == WM_INITDIALOG)
    g_idle_add(
      [](gpointer) -> gboolean {
        // The message box runs the file panel once it shows.
        g_timeout_add(
          50,
          [](gpointer) -> gboolean {
            GList* windows = gtk_window_list_toplevels();
            bool shown = false;
            for (GList* w = windows; w; w = w->next)
              shown |= GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data));
            g_list_free(windows);
            if (!shown)
              return G_SOURCE_CONTINUE;
            RunFilePanel(nullptr);
            return G_SOURCE_REMOVE;
          },
          nullptr);
        gEvents.push_back(MessageBox(nullptr, "Box", "Test", MB_YESNO) == IDNO ? "box closed" : "box answered");
        return G_SOURCE_REMOVE;
      },
      nullptr);
  if (msg == WM_COMMAND && LOWORD(wParam) == IDCANCEL)
  {
    // What a Cancel handler shows while the program ends must not hold it.
    gLateBoxAnswer = MessageBox(hwnd, "Late", "Test", MB_OK);
    EndDialog(hwnd, IDCANCEL);
  }
  return 0;
}
} // namespace

extern "C" INT_PTR SWELLAppMain(int msg, INT_PTR, INT_PTR)
{
  gMessages.push_back(msg);
  if (msg == kSwellAppMsgLoad && gScenario == Scenario::kBoxWhileLoading)
  {
    g_timeout_add(50, SignalOnceShown, GSIZE_TO_POINTER(GTK_TYPE_MESSAGE_DIALOG));
    gEvents.push_back(MessageBox(nullptr, "Loading", "Test", MB_OK) == IDOK ? "box closed" : "box answered");
  }
  if (msg == kSwellAppMsgLaunched && gScenario == Scenario::kSignalOnceLaunched)
    for (int i = 0; i < gSignalTimes; ++i)
      raise(gSignal); // to this thread, so each is handled before the next is sent
  if (msg == kSwellAppMsgLaunched && gScenario == Scenario::kNestedModals)
  {
    const INT_PTR result =
      SWELL_DialogBox(SWELL_curmodule_dialogresource_head, MAKEINTRESOURCE(IDD_DIALOG_PREF), nullptr, DialogProc, 0);
    gEvents.push_back(result == IDCANCEL ? "dialog cancelled" : "dialog answered");
    // The loop is ending: a new modal dialog does not start one.
    gEvents.push_back(SWELL_DialogBox(SWELL_curmodule_dialogresource_head, MAKEINTRESOURCE(IDD_DIALOG_PREF), nullptr,
                                      DialogProc, 0) == IDCANCEL
                        ? "next dialog refused"
                        : "next dialog ran");
  }
  return 0;
}

TEST(AppStubSignal, TerminateDuringNestedModalWindowsEndsEveryLoop)
{
  char name[] = "signal-test";
  char* argv[] = {name, nullptr};
  gScenario = Scenario::kNestedModals;
  gMessages.clear();
  gEvents.clear();
  SwellAppInstallGtk();
  ASSERT_EQ(SWELLApplicationMain(1, argv, kMainMenu, 2), 0);
  EXPECT_EQ(gMessages, (std::vector<int>{kSwellAppMsgLoad, kSwellAppMsgLaunched, kSwellAppMsgTerminate}));
  EXPECT_EQ(gEvents,
            (std::vector<std::string>{"panel closed", "box closed", "dialog cancelled", "next dialog refused"}));
  // Closed as by its close button: WM_CLOSE, then the Cancel command.
  EXPECT_NE(std::find(gDialogMessages.begin(), gDialogMessages.end(), WM_CLOSE), gDialogMessages.end());
  EXPECT_EQ(gLateBoxAnswer, IDOK);
}

TEST(AppStubSignal, TerminateWhileLoadingEndsBeforeLaunch)
{
  char name[] = "signal-test";
  char* argv[] = {name, nullptr};
  gScenario = Scenario::kBoxWhileLoading;
  gMessages.clear();
  gEvents.clear();
  SwellAppInstallGtk();
  ASSERT_EQ(SWELLApplicationMain(1, argv, kMainMenu, 2), 0);
  EXPECT_EQ(gMessages, (std::vector<int>{kSwellAppMsgLoad, kSwellAppMsgTerminate}));
  EXPECT_EQ(gEvents, std::vector<std::string>{"box closed"});
}

namespace
{
// Runs the program, which signals itself `times` over once it has launched; exits with status 0
// when it ended as after a quit.
[[noreturn]] void RunSignalledOnceLaunched(int signal, int times)
{
  char name[] = "signal-test";
  char* argv[] = {name, nullptr};
  gScenario = Scenario::kSignalOnceLaunched;
  gSignal = signal;
  gSignalTimes = times;
  gMessages.clear();
  SwellAppInstallGtk();
  const int status = SWELLApplicationMain(1, argv, kMainMenu, 2);
  const bool quit = gMessages == std::vector<int>{kSwellAppMsgLoad, kSwellAppMsgLaunched, kSwellAppMsgTerminate};
  std::exit(status == 0 && quit ? 0 : 1);
}

// The same, leaving no core file behind if it dumps core.
[[noreturn]] void RunWithoutCoreFile(int signal, int times)
{
  const rlimit noCoreFile{0, 0};
  setrlimit(RLIMIT_CORE, &noCoreFile);
  RunSignalledOnceLaunched(signal, times);
}

struct SignalCase
{
  const char* name;
  int signal;
};

class AppStubSignalEnd : public ::testing::TestWithParam<SignalCase>
{
};

// Closing the terminal the program runs in (SIGHUP), Ctrl+C, Ctrl+\ and a plain kill each end it
// as its Quit does, which keeps what the user set.
TEST_P(AppStubSignalEnd, EndsTheProgramAsAQuit)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunSignalledOnceLaunched(GetParam().signal, 1), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, AppStubSignalEnd,
                         ::testing::Values(SignalCase{"Term", SIGTERM}, SignalCase{"Int", SIGINT},
                                           SignalCase{"Hup", SIGHUP}, SignalCase{"Quit", SIGQUIT}),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace

// A program that does not end on the first Ctrl+\ can still be made to dump core with a second.
TEST(AppStubSignal, ASecondQuitBeforeTheEndDumpsCore)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunWithoutCoreFile(SIGQUIT, 2), ::testing::KilledBySignal(SIGQUIT), "");
}
