// The one place that chooses the Linux backends of every kit facility that touches the outside
// world; the program calls it first thing in main.
//   windows, dialogs, menus     GTK 3                 kit/swell/SwellGtk.cpp
//   application stub and keys   GTK 3                 kit/appstub/SwellApplicationGtk.cpp
//   idle timer                  GLib main loop        kit/iplug/GlibTimer.cpp
//   web view                    WebKitGTK 4.1         kit/webview/WebKitGtkWebViewBackend.cpp
//   open and save panels        GtkFileChooser        kit/cocoa/GtkPanels.cpp
//   audio and MIDI devices      RtAudio and RtMidi    kit/app/RtDevices.cpp
#pragma once

void InstallLinuxDesktop();
