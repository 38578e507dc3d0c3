// The parts of the GTK backend that live in files of their own, for the backend's window code
// (SwellGtk.cpp): the controls of a client area and their compact style
// (SwellGtkControls.cpp), and the menu bar (SwellGtkMenu.cpp). Only the backend's files
// include this header.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "kit/swell/SwellModel.h"

// A control's widget, put into its dialog's client area at the control's mRect; the user's
// clicks and choices reach SwellOnButtonClicked and SwellOnComboSelected.
void SwellGtkCreateControl(HWND control, GtkWidget* clientArea);
// Frees what SwellGtkCreateControl made; the caller clears mNative.
void SwellGtkDestroyControl(HWND control);
// Copies the combo's entries and selection from the model, without reporting a choice.
void SwellGtkFillCombo(HWND control);
// Marks a client area so that its controls take the compact style of SwellGtkAddStyle.
void SwellGtkStyleClientArea(GtkWidget* clientArea);

// A label's text with its "&" mnemonic mark in GTK's form ("_").
std::string SwellGtkMnemonic(const std::string& text);

// Appends the menu's items to shell (a menu bar or a menu), submenus included, with their
// keyboard accelerators in accel; an item chosen reaches SwellOnMenuCommand for hwnd.
// Answers shell.
GtkWidget* SwellGtkBuildMenu(HWND hwnd, HMENU menu, GtkAccelGroup* accel, GtkWidget* shell);
