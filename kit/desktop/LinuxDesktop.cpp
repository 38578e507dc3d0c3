#include "kit/desktop/LinuxDesktop.h"

#include "kit/app/RtDevices.h"
#include "kit/appstub/SwellApplication.h"
#include "kit/cocoa/GtkPanels.h"
#include "kit/iplug/GlibTimer.h"
#include "kit/webview/WebKitGtkWebViewBackend.h"

void InstallLinuxDesktop()
{
  SwellAppInstallGtk();
  iplug::Timer::SetFactory(iplug::MakeGlibTimerFactory());
  iplug::SetWebViewBackendFactory(iplug::MakeWebKitGtkWebViewBackendFactory());
  cocoa::SetPanelBackend(cocoa::MakeGtkPanelBackend());
  iplug::SetAppDeviceLayerFactory(iplug::MakeRtDeviceLayer);
}
