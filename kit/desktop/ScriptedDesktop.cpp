#include "kit/desktop/ScriptedDesktop.h"

#include "kit/iplug/ITimer.h"

#include <memory>

namespace
{
ScriptedDesktop gDesktop;
} // namespace

ScriptedDesktop& InstallScriptedDesktop(std::function<void(iplug::ScriptedDeviceLayer&)> setUpDevices)
{
  gDesktop = ScriptedDesktop{};
  gDesktop.windows = &SwellScripted::Install();
  gDesktop.app = &SwellAppScripted::Install();
  auto panels = std::make_unique<cocoa::ScriptedPanelBackend>();
  gDesktop.panels = panels.get();
  cocoa::SetPanelBackend(std::move(panels));
  iplug::SetWebViewBackendFactory(iplug::MakeScriptedWebViewBackendFactory(&gDesktop.lastView));
  iplug::Timer::SetFactory(nullptr);
  gDesktop.devices = iplug::InstallScriptedDeviceLayer(std::move(setUpDevices));
  return gDesktop;
}

void RemoveDesktop()
{
  iplug::SetAppDeviceLayerFactory(nullptr);
  iplug::Timer::SetFactory(nullptr);
  iplug::SetWebViewBackendFactory(nullptr);
  cocoa::SetPanelBackend(nullptr);
  SwellAppSetBackend(nullptr);
  SwellSetBackend(nullptr);
  gDesktop = ScriptedDesktop{};
}
