// The GTK 3 backend of the window layer: a dialog is a GtkWindow whose client area is a
// GtkLayout (controls placed at their resource positions), with a GtkMenuBar above it when the
// window has a menu; timers are GLib timeouts, modal dialogs run nested main loops, message
// boxes are GtkMessageDialogs. gtk_init must have run; SWELL_PostQuitMessage ends the program's
// main loop (gtk_main, or the default GApplication).
#pragma once

#include "kit/swell/SwellTypes.h"

#include <memory>

struct _GtkWidget;
using GtkWidget = _GtkWidget;
struct _GdkEventKey;
using GdkEventKey = _GdkEventKey;

class SwellBackend;

// The GTK backend, for SwellSetBackend; it needs no display until a window is made.
std::unique_ptr<SwellBackend> SwellMakeGtkBackend();
// Gives the display's controls the window layer's compact style; gtk_init must have run.
void SwellGtkAddStyle();
// Both: the style, then the backend installed.
void SwellGtkInstall();

// The Win32 virtual-key code of a GDK key event and its modifier flags: FVIRTKEY always,
// FSHIFT, FCONTROL, FALT and FLWIN for the modifiers held, kSwellKeyExtended for the keypad's
// Enter. Letters answer their upper-case character, digits theirs; a key with no virtual key
// answers its character, or 0.
int GdkKeyToVirtualKey(const GdkEventKey* key, int* flags);
// The name the window layer's callers use: GdkKeyToVirtualKey on an event passed untyped.
int SWELL_MacKeyToWindowsKey(const void* event, int* flags);

// The window's GtkWindow, and its client area (a GtkLayout) where a view such as the editor
// is put; null for a handle that is not a live window of this backend.
GtkWidget* SwellGtkWindow(HWND hwnd);
GtkWidget* SwellGtkClientArea(HWND hwnd);
