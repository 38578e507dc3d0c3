// The Win32-style window layer: window handles with a dialog procedure each, dialogs and menus
// built from registered resource tables, message boxes, timers and INI files, in the Win32
// dialect that the application's code is written in. The calls work on a model of windows and
// menus kept here; a backend (GTK for the program, scripted for tests; see SwellBackend.h) shows
// that model and reports what the user does with it. Everything runs on the main thread.
#pragma once

#include <cstdint>

#include "kit/swell/SwellTypes.h"

// Resources: one record per dialog and per menu, kept in per-module lists that the
// application fills during static initialisation.
struct SWELL_DialogResourceIndex
{
  const char* resid; // an integer id in a pointer field (MAKEINTRESOURCE)
  const char* title;
  int windowTypeFlags; // SWELL_DLG_WS_* bits
  void (*createFunc)(HWND, int);
  int width, height; // content size in points
  SWELL_DialogResourceIndex* _next;
};

struct SWELL_MenuResourceIndex
{
  const char* resid;
  void (*createFunc)(HMENU);
  SWELL_MenuResourceIndex* _next;
};

extern SWELL_DialogResourceIndex* SWELL_curmodule_dialogresource_head;
extern SWELL_MenuResourceIndex* SWELL_curmodule_menuresource_head;

// Window flag bits of a dialog resource.
constexpr int SWELL_DLG_WS_CHILD = 1;
constexpr int SWELL_DLG_WS_RESIZABLE = 2;
constexpr int SWELL_DLG_WS_FLIPPED = 4;
constexpr int SWELL_DLG_WS_NOAUTOSIZE = 8;
constexpr int SWELL_DLG_WS_OPAQUE = 16;
constexpr int SWELL_DLG_WS_DROPTARGET = 32;
constexpr int SWELL_DLG_SCALE_AUTOGEN = 128;

// One control row of the dialog generator. Position and size are in dialog units, which the
// generator multiplies by the scale set with SWELL_MakeSetCurParms.
struct SWELL_DlgResourceEntry
{
  const char* kind; // one of the kSwellKind* texts
  int flag;
  const char* text;
  int id;
  int x, y, w, h;
  int style;
};

inline constexpr const char* kSwellKindButton = "__SWELL_BUTTON";
inline constexpr const char* kSwellKindCombo = "__SWELL_COMBO";
inline constexpr const char* kSwellKindLabel = "__SWELL_LABEL";
inline constexpr const char* kSwellKindGroup = "__SWELL_GROUP";

constexpr int kSwellButtonDefault = 1; // button flag: the button that answers Return
constexpr int kSwellLabelLeft = -1;    // label flag: left aligned
constexpr int CBS_DROPDOWNLIST = 3;    // combo style: a list that cannot be typed into

// One row of the menu generator: an item (text, id, flags); a separator (no text, id 0); a
// submenu, opened by a row with the id kSwellMenuPopup and closed by a row with the id
// kSwellMenuEndPopup.
struct SWELL_MenuGen_Entry
{
  const char* text;
  int id;
  int flags;
};

constexpr int kSwellMenuPopup = -1;
constexpr int kSwellMenuEndPopup = -2;

// The scale and offset of the rows that follow, and the window they go in. Controls keep their
// resource sizes whatever dosizetofit asks: a label's text is fitted into its width instead.
void SWELL_MakeSetCurParms(float xscale, float yscale, float xtrans, float ytrans, HWND parent, bool doauto,
                           bool dosizetofit);
void SWELL_GenerateDialogFromList(const SWELL_DlgResourceEntry* list, int listsz);
void SWELL_GenerateMenuFromList(HMENU menu, const SWELL_MenuGen_Entry* list, int listsz);

// Windows and dialogs. A dialog's controls exist when its procedure gets WM_INITDIALOG; a
// modal dialog is shown after it and destroyed after EndDialog. Closing a window sends
// WM_CLOSE, and the Cancel command when the procedure answers 0 and leaves the window open;
// Escape is the Cancel command and Return the default button's.
HWND SWELL_CreateDialog(SWELL_DialogResourceIndex* reshead, const char* resid, HWND parent, DLGPROC dlgproc,
                        LPARAM param);
INT_PTR SWELL_DialogBox(SWELL_DialogResourceIndex* reshead, const char* resid, HWND parent, DLGPROC dlgproc,
                        LPARAM param);
BOOL EndDialog(HWND hwnd, INT_PTR result);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
HWND GetDlgItem(HWND hwnd, int id);
LRESULT SendDlgItemMessage(HWND hwnd, int id, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL GetClientRect(HWND hwnd, RECT* r);
BOOL GetWindowRect(HWND hwnd, RECT* r);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL ShowWindow(HWND hwnd, int cmd);
int GetSystemMetrics(int index);
int MessageBox(HWND parent, const char* text, const char* caption, UINT type);
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT ms, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
void SWELL_PostQuitMessage(HWND hwnd);

// Menus.
HMENU CreatePopupMenu();
void DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
HMENU SWELL_LoadMenu(SWELL_MenuResourceIndex* reshead, const char* resid);
HMENU SWELL_DuplicateMenu(HMENU menu);
// The application's main menu: set once by the application stub; null when there is none.
HMENU SWELL_GetCurrentMenu();
void SWELL_SetCurrentMenu(HMENU menu);
int GetMenuItemCount(HMENU menu);
HMENU GetSubMenu(HMENU menu, int pos);
UINT GetMenuItemID(HMENU menu, int pos);
BOOL GetMenuItemInfo(HMENU menu, int item, BOOL byPos, MENUITEMINFO* info);
BOOL InsertMenuItem(HMENU menu, int item, BOOL byPos, const MENUITEMINFO* info);
BOOL DeleteMenu(HMENU menu, int item, UINT flags);
void SetMenuItemModifier(HMENU menu, int item, int flag, int code, unsigned int mask);
// The window takes the menu over (it goes with the window) and shows it as its menu bar, as
// the menu is at this call. The bar sits above the client area, which keeps its size.
BOOL SetMenu(HWND hwnd, HMENU menu);
HMENU GetMenu(HWND hwnd);
// The menu bar that modal dialogs show; their commands go to the window that owns the menu.
void SWELL_SetDefaultModalWindowMenu(HMENU menu);
HMENU SWELL_GetDefaultModalWindowMenu();

// INI files.
DWORD GetPrivateProfileString(const char* section, const char* key, const char* def, char* buf, DWORD bufsz,
                              const char* file);
UINT GetPrivateProfileInt(const char* section, const char* key, int def, const char* file);
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file);
// Several keys, each written as WritePrivateProfileString writes it, in one replacement of the
// file: they land together or not at all.
struct SWELL_ProfileString
{
  const char* section;
  const char* key;
  const char* value;
};
BOOL SWELL_WritePrivateProfileStrings(const SWELL_ProfileString* strings, int count, const char* file);
