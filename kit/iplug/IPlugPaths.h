// The plug-in layer's folder lookups, answered from the Linux places (see CocoaPaths.h).
#pragma once

#include "kit/wdl/wdlstring.h"

namespace iplug
{

// The user's Desktop folder.
void DesktopPath(WDL_String& path);
// The settings folder of name: <XDG config folder>/name.
void INIPath(WDL_String& path, const char* name);
// The folder holding the bundle's resources (its web/ folder among them). The identifier
// picks nothing here: each deliverable carries the kit and finds the folder beside itself.
void BundleResourcePath(WDL_String& path, const char* bundleID = nullptr);

} // namespace iplug
