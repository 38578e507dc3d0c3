// The standalone program's entry: the command line, the backends of the desktop (window layer,
// idle timer, web view, file panels), then the application stub.
#include "app/OndavelApp.h"
#include "kit/cocoa/GtkPanels.h"
#include "kit/iplug/GlibTimer.h"
#include "kit/webview/WebKitGtkWebViewBackend.h"

int main(int argc, char** argv)
{
  OndavelReadCommandLine(argc, argv);
  iplug::Timer::SetFactory(iplug::MakeGlibTimerFactory());
  iplug::SetWebViewBackendFactory(iplug::MakeWebKitGtkWebViewBackendFactory());
  cocoa::SetPanelBackend(cocoa::MakeGtkPanelBackend());
  const int status = SWELLApplicationMain(argc, argv, kOndavelMainMenu, kOndavelMainMenuRows);
  return gScreenshotFailed ? 1 : status;
}
