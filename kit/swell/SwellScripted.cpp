// The scripted backend: records and replays in place of a display.
#include "kit/swell/SwellScripted.h"

#include <algorithm>

SwellScripted& SwellScripted::Install()
{
  auto backend = std::make_unique<SwellScripted>();
  SwellScripted& ref = *backend;
  SwellSetBackend(std::move(backend));
  return ref;
}

bool SwellScripted::FireTimer(HWND hwnd, UINT_PTR id)
{
  if (!FindTimer(hwnd, id))
    return false;
  SwellOnTimer(hwnd, id);
  return true;
}

void SwellScripted::Click(HWND control) { SwellOnButtonClicked(control); }

void SwellScripted::ChooseComboItem(HWND control, int index) { SwellOnComboSelected(control, index); }

bool SwellScripted::ChooseMenuItem(HWND hwnd, UINT id)
{
  auto bar = std::find_if(mBars.begin(), mBars.end(), [hwnd](const Bar& b) { return b.hwnd == hwnd; });
  if (bar == mBars.end() || !SwellFindMenuItem(bar->menu, id))
    return false;
  SwellOnMenuCommand(hwnd, static_cast<int>(id));
  return true;
}

void SwellScripted::Close(HWND hwnd) { SwellOnCloseRequested(hwnd); }

void SwellScripted::Resize(HWND hwnd, int clientW, int clientH, int sizeType)
{
  SwellOnClientResized(hwnd, clientW, clientH, sizeType);
}

void SwellScripted::PressKey(HWND hwnd, int virtualKey) { SwellOnKey(hwnd, virtualKey); }

const SwellScripted::TimerRecord* SwellScripted::FindTimer(HWND hwnd, UINT_PTR id) const
{
  for (const auto& t : mTimers)
    if (t.hwnd == hwnd && t.id == id)
      return &t;
  return nullptr;
}

HMENU SwellScripted::MenuBar(HWND hwnd) const
{
  for (const auto& b : mBars)
    if (b.hwnd == hwnd)
      return b.menu;
  return nullptr;
}

void SwellScripted::CreateWindow(HWND hwnd)
{
  mWindows.push_back(hwnd);
  SwellOnFrameChanged(hwnd, 0, 0, mFrameW, mFrameH);
}

void SwellScripted::DestroyNative(HWND hwnd)
{
  mWindows.erase(std::remove(mWindows.begin(), mWindows.end(), hwnd), mWindows.end());
  mBars.erase(std::remove_if(mBars.begin(), mBars.end(), [hwnd](const Bar& b) { return b.hwnd == hwnd; }), mBars.end());
}

int SwellScripted::SetMenuBar(HWND hwnd, HMENU menu)
{
  mBars.erase(std::remove_if(mBars.begin(), mBars.end(), [hwnd](const Bar& b) { return b.hwnd == hwnd; }), mBars.end());
  if (!menu)
    return 0;
  mBars.push_back({hwnd, menu});
  return mMenuBarH;
}

void SwellScripted::RunModal(HWND hwnd)
{
  const uint64_t serial = hwnd->mSerial;
  mModalStack.push_back(hwnd);
  if (mModalScript)
    mModalScript(hwnd);
  mModalStack.pop_back();
  if (SwellWindowAlive(hwnd, serial) && !hwnd->mModalEnded)
    EndDialog(hwnd, IDCANCEL);
}

int SwellScripted::MessageBox(HWND parent, const char* text, const char* caption, UINT type)
{
  int answer = (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
  if (!mMessageBoxAnswers.empty())
  {
    answer = mMessageBoxAnswers.front();
    mMessageBoxAnswers.pop_front();
  }
  mMessageBoxes.push_back({parent, text, caption, type, answer});
  return answer;
}

uint64_t SwellScripted::StartTimer(HWND hwnd, UINT_PTR id, UINT ms)
{
  const uint64_t token = mNextToken++;
  mTimers.push_back({token, hwnd, id, ms});
  return token;
}

void SwellScripted::StopTimer(uint64_t token)
{
  mTimers.erase(
    std::remove_if(mTimers.begin(), mTimers.end(), [token](const TimerRecord& t) { return t.token == token; }),
    mTimers.end());
}

bool SwellScripted::ScreenSize(int* width, int* height)
{
  if (!mHasScreen)
    return false;
  *width = mScreenW;
  *height = mScreenH;
  return true;
}
