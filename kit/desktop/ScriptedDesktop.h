// The scripted backends of every kit facility that touches the outside world, installed in one
// call for tests: windows, the application stub, web views, panels and devices are records a
// test reads and steers; timers run only when a test fires them.
#pragma once

#include "kit/app/ScriptedDevices.h"
#include "kit/appstub/SwellAppScripted.h"
#include "kit/cocoa/ScriptedPanels.h"
#include "kit/swell/SwellScripted.h"
#include "kit/webview/ScriptedWebViewBackend.h"

#include <functional>

// What a test sees of the scripted desktop; valid until RemoveDesktop.
struct ScriptedDesktop
{
  SwellScripted* windows = nullptr;
  SwellAppScripted* app = nullptr;
  cocoa::ScriptedPanelBackend* panels = nullptr;
  iplug::ScriptedWebViewBackend* lastView = nullptr; // the web view made last
  iplug::ScriptedDeviceLayer** devices = nullptr;    // the device layer the host made
};

// Replaces every backend with a scripted one; setUpDevices configures each device layer made.
ScriptedDesktop& InstallScriptedDesktop(std::function<void(iplug::ScriptedDeviceLayer&)> setUpDevices = {});
// Removes every backend again, as a test's tear-down.
void RemoveDesktop();
