// The Turtle of an LV2 bundle, written from a plug-in object's configuration and parameters:
// the manifest and the plug-in's description with its ports in PortLayout's order. A parameter
// gives its control port its name, default, minimum, maximum and unit; an enumeration is an
// integer port with its texts as scale points, a switch is toggled, an exponential parameter is
// logarithmic.
#pragma once

#include <string>

#include "kit/iplug/IPlugAPIBase.h"

namespace lv2
{
struct BundleNames
{
  const char* pluginURI;
  const char* binary;          // the shared library's file name inside the bundle
  const char* description;     // the plug-in's Turtle file's name inside the bundle
  const char* uiURI = nullptr; // the editor (ui:X11UI in the same binary); none when null
};

std::string ManifestTurtle(const iplug::IPlugAPIBase& plug, const BundleNames& names);
std::string PluginTurtle(const iplug::IPlugAPIBase& plug, const BundleNames& names);

// A port symbol from a parameter name: lower case, every run of other characters one "_"
// ("Ch2 Dbl Time" gives "ch2_dbl_time"); a leading digit gets a "_" before it.
std::string PortSymbol(const char* name);
} // namespace lv2
