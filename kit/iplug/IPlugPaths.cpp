#include "kit/iplug/IPlugPaths.h"

#include "kit/cocoa/CocoaPaths.h"

namespace iplug
{

void DesktopPath(WDL_String& path) { path.Set(cocoa::DesktopFolder().c_str()); }

void INIPath(WDL_String& path, const char* name)
{
  path.Set((cocoa::ConfigFolder() + "/" + (name ? name : "")).c_str());
}

void BundleResourcePath(WDL_String& path, const char*) { path.Set(cocoa::ResourceFolder().c_str()); }

} // namespace iplug
