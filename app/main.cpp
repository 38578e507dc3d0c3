// The standalone program's entry: the command line, the Linux backends of the desktop, then
// the application stub.
#include "app/OndavelApp.h"
#include "kit/desktop/LinuxDesktop.h"

int main(int argc, char** argv)
{
  OndavelReadCommandLine(argc, argv);
  InstallLinuxDesktop();
  const int status = SWELLApplicationMain(argc, argv, kOndavelMainMenu, kOndavelMainMenuRows);
  return gScreenshotFailed ? 1 : status;
}
