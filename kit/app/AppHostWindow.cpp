// The plug-in's editor in the main window. With the GTK window layer the editor's view goes
// into the window's client area; with the scripted layer of the tests there is no toolkit
// widget, and the window handle itself is the parent.
#include "kit/app/IPlugAPPHost.h"

#ifdef ONDAVEL_APPHOST_GTK
#include "kit/swell/SwellGtk.h"
#endif

namespace iplug
{
namespace
{
void* NativeParent(HWND hwnd)
{
#ifdef ONDAVEL_APPHOST_GTK
  if (GtkWidget* clientArea = SwellGtkClientArea(hwnd))
    return clientArea;
#endif
  return hwnd;
}
} // namespace

bool IPlugAPPHost::OpenWindow(HWND pParent) { return mPlug->OpenWindow(NativeParent(pParent)) != nullptr; }

void IPlugAPPHost::CloseWindow() { mPlug->CloseWindow(); }

} // namespace iplug
