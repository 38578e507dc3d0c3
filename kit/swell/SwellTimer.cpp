// Timers of the layer: each window's timers, run by the backend until they are killed or the
// window goes; a tick reaches the timer's procedure, or the window's procedure as WM_TIMER.
#include <algorithm>

#include "kit/swell/SwellBackend.h"

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT ms, TIMERPROC proc)
{
  HWND w = SwellFindWindow(hwnd);
  SwellBackend* backend = SwellGetBackend();
  if (!w || !backend || w->mDestroying)
    return 0;
  KillTimer(w, id);
  w->mTimers.push_back({id, proc, backend->StartTimer(w, id, ms)});
  return id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
  HWND w = SwellFindWindow(hwnd);
  if (!w)
    return FALSE;
  auto it = std::find_if(w->mTimers.begin(), w->mTimers.end(), [id](const SwellTimer& t) { return t.id == id; });
  if (it == w->mTimers.end())
    return FALSE;
  if (SwellBackend* backend = SwellGetBackend())
    backend->StopTimer(it->token);
  w->mTimers.erase(it);
  return TRUE;
}

void SwellOnTimer(HWND hwnd, UINT_PTR id)
{
  HWND w = SwellFindWindow(hwnd);
  if (!w)
    return;
  auto it = std::find_if(w->mTimers.begin(), w->mTimers.end(), [id](const SwellTimer& t) { return t.id == id; });
  if (it == w->mTimers.end())
    return;
  if (it->proc)
    it->proc(w, WM_TIMER, id, 0);
  else
    SendMessage(w, WM_TIMER, id, 0);
}
