// The window layer's windows on the scripted backend: creation from resources, messages,
// controls, modal dialogs, geometry, timers and message boxes.
#include <cstring>
#include <string>

#include "SwellTestSupport.h"

namespace
{
constexpr int kTestDialogId = 7;
constexpr int kComboId = 100;
// Controls are placed at twice their resource coordinates: the OK row at x 10 ends up with left
// 20.
constexpr float kScale = 2.0f;

// The OK row carries the default-button flag, which makes Return send IDOK; the row of unknown
// kind with id 55 is there to be skipped.
const SWELL_DlgResourceEntry kRows[] = {
  {kSwellKindButton, kSwellButtonDefault, "OK", IDOK, 10, 10, 40, 14, 0},
  {kSwellKindButton, 0, "Cancel", IDCANCEL, 60, 10, 40, 14, 0},
  {"__NOT_A_KIND", 0, "", 55, 0, 0, 1, 1, 0},
  {kSwellKindCombo, 0, "", kComboId, 10, 30, 80, 100, CBS_DROPDOWNLIST},
};

// Sets the current parameters, kScale and the parent w, before the rows of kRows are generated
// into it.
void BuildTestDialog(HWND w, int)
{
  SWELL_MakeSetCurParms(kScale, kScale, 0, 0, w, false, true);
  SWELL_GenerateDialogFromList(kRows, static_cast<int>(std::size(kRows)));
}

// Its 200 by 100 size is not scaled: with the 10 by 30 frame of the geometry test the window
// measures 210 by 130.
SWELL_DialogResourceIndex gTestDialog = {MAKEINTRESOURCE(kTestDialogId),
                                         "Test",
                                         SWELL_DLG_WS_RESIZABLE | SWELL_DLG_WS_FLIPPED,
                                         BuildTestDialog,
                                         200,
                                         100,
                                         nullptr};

class SwellDialogTest : public SwellTest
{
protected:
  // Modeless creation; param arrives as WM_INITDIALOG's lParam.
  HWND Create(LPARAM param = 0)
  {
    return SWELL_CreateDialog(&gTestDialog, MAKEINTRESOURCE(kTestDialogId), nullptr, RecordingProc, param);
  }

  // Returns the code passed to EndDialog, or IDCANCEL when the modal script leaves the dialog
  // open.
  INT_PTR RunModal()
  {
    return SWELL_DialogBox(&gTestDialog, MAKEINTRESOURCE(kTestDialogId), nullptr, RecordingProc, 0);
  }
};
} // namespace

TEST_F(SwellDialogTest, CreationAsksLimitsThenSendsInitDialogOnceWithControlsInPlace)
{
  HWND combo = nullptr;
  // GetDlgItem succeeds inside WM_INITDIALOG, which shows the controls exist before init is sent.
  sHandler = [&](HWND h, UINT msg, WPARAM, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG)
      combo = GetDlgItem(h, kComboId);
    return 0;
  };
  HWND dlg = Create(42);
  ASSERT_NE(dlg, nullptr);
  // Only these two messages are logged during creation, and the limits are asked before init.
  ASSERT_EQ(sLog.size(), 2u);
  EXPECT_EQ(sLog[0].msg, WM_GETMINMAXINFO);
  EXPECT_EQ(sLog[1].msg, WM_INITDIALOG);
  EXPECT_EQ(sLog[1].lParam, 42);
  EXPECT_NE(combo, nullptr);
  EXPECT_EQ(dlg->mControls.size(), 3u); // the row of an unknown kind makes nothing
  EXPECT_EQ(GetDlgItem(dlg, 55), nullptr);
  EXPECT_EQ(GetDlgItem(dlg, IDOK)->mRect.left, 20);
  EXPECT_FALSE(dlg->mVisible); // a modeless dialog is shown by its procedure
}

TEST_F(SwellDialogTest, DialogThatDestroysItselfDuringInitGivesNoWindow)
{
  sHandler = [](HWND h, UINT msg, WPARAM, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG)
      DestroyWindow(h);
    return 0;
  };
  // DestroyWindow during init makes creation return null, while WM_DESTROY is still sent once.
  EXPECT_EQ(Create(), nullptr);
  EXPECT_EQ(Messages(WM_DESTROY).size(), 1u);
}

TEST_F(SwellDialogTest, ComboMessagesAnswerFromTheListWithoutNotifying)
{
  HWND dlg = Create();
  const auto send = [&](UINT msg, WPARAM wp, const char* text = nullptr) {
    return SendDlgItemMessage(dlg, kComboId, msg, wp, reinterpret_cast<LPARAM>(text));
  };
  EXPECT_EQ(send(CB_GETCURSEL, 0), CB_ERR);
  EXPECT_EQ(send(CB_ADDSTRING, 0, "44100"), 0);
  EXPECT_EQ(send(CB_ADDSTRING, 0, "48000"), 1);
  EXPECT_EQ(send(CB_ADDSTRING, 0, "Virtual Input"), 2);
  EXPECT_EQ(send(CB_GETCOUNT, 0), 3);

  const struct
  {
    UINT msg;
    WPARAM wp;
    const char* text;
    LRESULT expected;
  } kCases[] = {
    {CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), "48000", 1},
    {CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), "virtual input", 2}, // case does not count
    {CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), "4800", CB_ERR},     // exact, not a prefix
    {CB_FINDSTRINGEXACT, 1, "44100", 0},                               // searches on from the start and wraps
    {CB_SETCURSEL, 1, nullptr, 1},
    {CB_GETCURSEL, 0, nullptr, 1},
    {CB_SETCURSEL, 3, nullptr, CB_ERR}, // out of range clears the selection
    {CB_GETCURSEL, 0, nullptr, CB_ERR},
    {CB_GETLBTEXTLEN, 2, nullptr, 13},
    {CB_GETLBTEXTLEN, 3, nullptr, CB_ERR},
  };
  // Each case sends its text as lParam; for CB_FINDSTRINGEXACT with wParam 1 the search begins
  // after item 1, wraps, and finds 44100 at 0.
  for (const auto& c : kCases)
    EXPECT_EQ(send(c.msg, c.wp, c.text), c.expected) << "message " << c.msg << " wParam " << c.wp;

  char buf[32];
  // CB_GETLBTEXT copies the item into buf and returns its length, 5 for 48000.
  EXPECT_EQ(SendDlgItemMessage(dlg, kComboId, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(buf)), 5);
  EXPECT_STREQ(buf, "48000");

  send(CB_SETCURSEL, 0);
  EXPECT_EQ(send(CB_RESETCONTENT, 0), 0);
  EXPECT_EQ(send(CB_GETCOUNT, 0), 0);
  EXPECT_EQ(send(CB_GETCURSEL, 0), CB_ERR);
  // None of the calls above, sent by code rather than by the user, produced a WM_COMMAND.
  EXPECT_TRUE(Messages(WM_COMMAND).empty());
}

TEST_F(SwellDialogTest, UserActionsBecomeCommandsWithTheirNotifications)
{
  HWND dlg = Create();
  HWND ok = GetDlgItem(dlg, IDOK);
  HWND combo = GetDlgItem(dlg, kComboId);
  SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("a"));
  SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("b"));

  // Each mUi action acts as the user would, and the four actions give four WM_COMMAND messages.
  mUi->Click(ok);
  mUi->ChooseComboItem(combo, 1);
  mUi->PressKey(dlg, VK_RETURN);
  mUi->PressKey(dlg, VK_ESCAPE);

  const auto commands = Messages(WM_COMMAND);
  ASSERT_EQ(commands.size(), 4u);
  EXPECT_EQ(commands[0].wParam, MAKEWPARAM(IDOK, BN_CLICKED));
  EXPECT_EQ(commands[0].lParam, reinterpret_cast<LPARAM>(ok));
  EXPECT_EQ(commands[1].wParam, MAKEWPARAM(kComboId, CBN_SELCHANGE));
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(commands[2].wParam, MAKEWPARAM(IDOK, BN_CLICKED));            // Return: the default button
  EXPECT_EQ(LOWORD(commands[3].wParam), static_cast<unsigned>(IDCANCEL)); // Escape: Cancel
}

TEST_F(SwellDialogTest, CloseSendsCancelOnlyWhenTheProcedureLeftTheWindowOpen)
{
  HWND dlg = Create();
  // Here the procedure does not destroy the window on WM_CLOSE, so the close also sends IDCANCEL.
  mUi->Close(dlg);
  ASSERT_EQ(Messages(WM_CLOSE).size(), 1u);
  ASSERT_EQ(Messages(WM_COMMAND).size(), 1u);
  EXPECT_EQ(Messages(WM_COMMAND)[0].wParam, static_cast<WPARAM>(IDCANCEL));

  sLog.clear();
  sHandler = [](HWND h, UINT msg, WPARAM, LPARAM) -> INT_PTR {
    if (msg == WM_CLOSE)
      DestroyWindow(h);
    return 0;
  };
  // This time WM_CLOSE destroys the window, so no IDCANCEL follows.
  mUi->Close(dlg);
  EXPECT_FALSE(IsWindow(dlg));
  EXPECT_TRUE(Messages(WM_COMMAND).empty());
}

TEST_F(SwellDialogTest, DestroyDeliversDestroyOnceAndTheHandleGoesDead)
{
  HWND owner = Create();
  HWND owned = SWELL_CreateDialog(&gTestDialog, MAKEINTRESOURCE(kTestDialogId), owner, RecordingProc, 0);
  // A timer on the owner, to check that destroying the window removes it too.
  SetTimer(owner, 1, 100, nullptr);
  sLog.clear();
  EXPECT_TRUE(DestroyWindow(owner));
  const auto destroys = Messages(WM_DESTROY);
  ASSERT_EQ(destroys.size(), 2u);
  EXPECT_EQ(destroys[0].hwnd, owned); // owned windows go first
  EXPECT_EQ(destroys[1].hwnd, owner);
  EXPECT_FALSE(IsWindow(owner));
  EXPECT_FALSE(IsWindow(owned));
  EXPECT_TRUE(mUi->mTimers.empty());

  sLog.clear();
  // On the dead handle these calls fail or return 0, and none reaches the procedure, so the log
  // stays empty.
  EXPECT_FALSE(DestroyWindow(owner));
  EXPECT_EQ(SendMessage(owner, WM_COMMAND, IDOK, 0), 0);
  EXPECT_EQ(GetDlgItem(owner, IDOK), nullptr);
  EXPECT_TRUE(sLog.empty());
}

TEST_F(SwellDialogTest, ModalDialogReturnsWhatEndDialogGaveAndIsDestroyed)
{
  HWND seen = nullptr;
  sHandler = [](HWND h, UINT msg, WPARAM wp, LPARAM) -> INT_PTR {
    if (msg == WM_COMMAND && LOWORD(wp) == IDOK)
      EndDialog(h, IDOK);
    return 0;
  };
  // The script runs while the modal loop is active, with the dialog shown and on top of the modal
  // stack; the click ends it with IDOK.
  mUi->mModalScript = [&](HWND dlg) {
    seen = dlg;
    EXPECT_TRUE(dlg->mVisible);
    EXPECT_EQ(mUi->mModalStack.back(), dlg);
    mUi->Click(GetDlgItem(dlg, IDOK));
  };
  EXPECT_EQ(RunModal(), IDOK);
  EXPECT_FALSE(IsWindow(seen));
  EXPECT_EQ(Messages(WM_DESTROY).size(), 1u);

  mUi->mModalScript = nullptr; // left open: cancelled
  EXPECT_EQ(RunModal(), IDCANCEL);

  sHandler = [](HWND h, UINT msg, WPARAM, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG)
      EndDialog(h, 5);
    return 0;
  };
  bool ran = false;
  mUi->mModalScript = [&](HWND) { ran = true; };
  EXPECT_EQ(RunModal(), 5); // ended before it was shown: no loop runs
  EXPECT_FALSE(ran);
  EXPECT_FALSE(EndDialog(Create(), IDOK)); // a modeless dialog has no modal end
}

TEST_F(SwellDialogTest, GeometryKeepsClientWindowAndFrameConsistent)
{
  // The frame adds 10 to the width and 30 to the height; the screen width becomes the max size
  // passed in WM_GETMINMAXINFO.
  mUi->mFrameW = 10;
  mUi->mFrameH = 30;
  mUi->mScreenW = 1600;
  sHandler = [](HWND, UINT msg, WPARAM, LPARAM lp) -> INT_PTR {
    if (msg == WM_GETMINMAXINFO)
    {
      auto* mmi = reinterpret_cast<MINMAXINFO*>(lp);
      EXPECT_EQ(mmi->ptMaxSize.x, 1600);
      mmi->ptMinTrackSize = {100, 80};
      mmi->ptMaxTrackSize = {1000, 900};
    }
    return 0;
  };
  HWND dlg = Create();
  RECT client, window;
  GetClientRect(dlg, &client);
  GetWindowRect(dlg, &window);
  EXPECT_EQ(window.right - window.left, 210);
  EXPECT_EQ(window.bottom - window.top, 130);

  sLog.clear();
  // A 410 by 330 window at 50,60 leaves a 400 by 300 client and ends at 460,390; one WM_SIZE
  // reports the new client size.
  ASSERT_TRUE(SetWindowPos(dlg, nullptr, 50, 60, 410, 330, 0));
  GetClientRect(dlg, &client);
  GetWindowRect(dlg, &window);
  EXPECT_EQ(client.right, 400);
  EXPECT_EQ(client.bottom, 300);
  EXPECT_EQ(window.left, 50);
  EXPECT_EQ(window.top, 60);
  EXPECT_EQ(window.right, 460);
  EXPECT_EQ(window.bottom, 390);
  const auto sizes = Messages(WM_SIZE);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0].wParam, static_cast<WPARAM>(SIZE_RESTORED));
  EXPECT_EQ(sizes[0].lParam, MAKELPARAM(400, 300));

  // The procedure's limits hold the client area, below the frame and a menu bar; an unchanged
  // size sends nothing.
  SetWindowPos(dlg, nullptr, 0, 0, 5000, 10, SWP_NOMOVE);
  // The 5000 by 10 request was clamped: the client width to the 1000 maximum (window 1010), the
  // client height from negative up to the 80 minimum (window 110), and SWP_NOMOVE kept left at 50.
  GetWindowRect(dlg, &window);
  EXPECT_EQ(window.left, 50);
  EXPECT_EQ(window.right - window.left, 1010);
  EXPECT_EQ(window.bottom - window.top, 110);
  sLog.clear();
  SetWindowPos(dlg, nullptr, 0, 0, 1010, 110, SWP_NOMOVE);
  EXPECT_TRUE(Messages(WM_SIZE).empty());
  char item[] = "Item";
  MENUITEMINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_TYPE | MIIM_ID;
  info.fType = MFT_STRING;
  info.wID = 1;
  info.dwTypeData = item;
  HMENU menu = CreatePopupMenu();
  InsertMenuItem(menu, 0, TRUE, &info);
  SetMenu(dlg, menu);
  // With a menu set, the 10 by 10 request clamps the client height to 80 again, and the window
  // adds the frame and menu bar heights.
  SetWindowPos(dlg, nullptr, 0, 0, 10, 10, SWP_NOMOVE);
  GetClientRect(dlg, &client);
  GetWindowRect(dlg, &window);
  EXPECT_EQ(client.bottom, 80);
  EXPECT_EQ(window.bottom - window.top, 80 + 30 + mUi->mMenuBarH);
  sLog.clear();

  // The user resizes, minimizes and restores.
  mUi->Resize(dlg, 500, 400);
  // A minimize is still reported, with SIZE_MINIMIZED in wParam.
  mUi->Resize(dlg, 500, 400, SIZE_MINIMIZED);
  mUi->Resize(dlg, 500, 400);
  const auto user = Messages(WM_SIZE);
  ASSERT_EQ(user.size(), 3u);
  EXPECT_EQ(user[1].wParam, static_cast<WPARAM>(SIZE_MINIMIZED));
  EXPECT_EQ(user[2].lParam, MAKELPARAM(500, 400));
}

TEST_F(SwellDialogTest, ScreenSizeIs1024WithoutAScreen)
{
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
  // Without a screen the metrics fall back to 1024 in each direction; with one they are 1920 by
  // 1080 here.
  mUi->mHasScreen = false;
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
}

TEST_F(SwellDialogTest, TimersTickUntilKilledAndMayDestroyTheirWindow)
{
  HWND dlg = Create();
  EXPECT_EQ(SetTimer(dlg, 1001, 500, nullptr), 1001u);
  ASSERT_NE(mUi->FindTimer(dlg, 1001), nullptr);
  EXPECT_EQ(mUi->FindTimer(dlg, 1001)->ms, 500u);
  // The replacement leaves a single timer entry for id 1001.
  SetTimer(dlg, 1001, 250, nullptr); // the same id replaces the timer
  EXPECT_EQ(mUi->mTimers.size(), 1u);

  EXPECT_TRUE(mUi->FireTimer(dlg, 1001));
  EXPECT_TRUE(mUi->FireTimer(dlg, 1001));
  const auto ticks = Messages(WM_TIMER);
  ASSERT_EQ(ticks.size(), 2u);
  EXPECT_EQ(ticks[0].wParam, 1001u);

  EXPECT_TRUE(KillTimer(dlg, 1001));
  EXPECT_FALSE(KillTimer(dlg, 1001));
  // A killed timer cannot be fired, and a second KillTimer reports false.
  EXPECT_FALSE(mUi->FireTimer(dlg, 1001));

  sHandler = [](HWND h, UINT msg, WPARAM wp, LPARAM) -> INT_PTR {
    if (msg == WM_TIMER)
    {
      KillTimer(h, wp);
      DestroyWindow(h);
    }
    return 0;
  };
  // The handler kills the timer and destroys its own window inside the tick; FireTimer still
  // returns true, the handle is then dead, and SetTimer on it returns 0.
  SetTimer(dlg, 7, 500, nullptr);
  EXPECT_TRUE(mUi->FireTimer(dlg, 7));
  EXPECT_FALSE(IsWindow(dlg));
  EXPECT_TRUE(mUi->mTimers.empty());
  EXPECT_EQ(SetTimer(dlg, 8, 500, nullptr), 0u);
}

TEST_F(SwellDialogTest, MessageBoxesAreRecordedAndAnsweredInTurn)
{
  HWND dlg = Create();
  // Answers are used in order; once the queue is empty a Yes/No box gets IDNO and an OK box gets
  // IDOK.
  mUi->mMessageBoxAnswers = {IDYES};
  EXPECT_EQ(MessageBox(dlg, "Screenshot saved to:\n/tmp/x.png\n\nOpen it?", "Screenshot Saved", MB_YESNO), IDYES);
  EXPECT_EQ(MessageBox(dlg, "Again?", "Question", MB_YESNO), IDNO); // no answer queued
  EXPECT_EQ(MessageBox(nullptr, "See the manual", "Ondavel", MB_OK), IDOK);
  ASSERT_EQ(mUi->mMessageBoxes.size(), 3u);
  EXPECT_EQ(mUi->mMessageBoxes[0].parent, dlg);
  EXPECT_EQ(mUi->mMessageBoxes[0].text, "Screenshot saved to:\n/tmp/x.png\n\nOpen it?");
  EXPECT_EQ(mUi->mMessageBoxes[0].caption, "Screenshot Saved");
  EXPECT_EQ(mUi->mMessageBoxes[2].type, MB_OK);

  // The quit request shows up as a count in mQuitRequests.
  SWELL_PostQuitMessage(dlg);
  EXPECT_EQ(mUi->mQuitRequests, 1);
}

TEST_F(SwellDialogTest, NothingIsMadeWithoutABackend)
{
  // With no backend, creation and message boxes fail and the screen metrics use the 1024 fallback;
  // no message reaches the procedure.
  SwellSetBackend(nullptr);
  EXPECT_EQ(Create(), nullptr);
  EXPECT_EQ(MessageBox(nullptr, "x", "y", MB_OK), 0);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_TRUE(sLog.empty());
}
