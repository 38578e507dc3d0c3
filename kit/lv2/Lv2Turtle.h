// The Turtle of an LV2 bundle, written from a plug-in object's configuration, parameters and
// presets: the manifest, the plug-in's description with its ports in PortLayout's order, and
// its presets. A parameter gives its control port its name, default, minimum, maximum and unit;
// an enumeration is an integer port with its texts as scale points, a switch is toggled, an
// exponential parameter is logarithmic; the plug-in may put the ports in groups and name their
// units itself.
#pragma once

#include <span>
#include <string>

#include "kit/iplug/IPlugAPIBase.h"

namespace lv2
{
struct BundleNames
{
  const char* pluginURI;
  const char* binary;            // the shared library's file name inside the bundle
  const char* description;       // the plug-in's Turtle file's name inside the bundle
  const char* uiURI = nullptr;   // the editor (ui:X11UI in the same binary); none when null
  const char* presets = nullptr; // the presets' Turtle file's name inside the bundle; none when null
  // The name hosts show for each of the plug-in's presets, in preset order; a preset without a
  // name here is left out.
  std::span<const char* const> presetLabels = {};
};

// A group of control ports, as hosts' generic editors show them.
struct PortGroup
{
  const char* symbol;
  const char* name;
};

// The group of a parameter's port (an index into the groups, or -1 for none) and the unit of its
// value ("%", "Hz", "ms", "s", "dB" or "°"; "" for none).
struct ParamPort
{
  int group = -1;
  const char* unit = "";
};

// What the description says of the parameters' ports beyond their declarations. Without `param`
// the ports are in no group and their unit is their parameter's label.
struct PortAnnotations
{
  std::span<const PortGroup> groups = {};
  ParamPort (*param)(int paramIdx) = nullptr;
};

std::string ManifestTurtle(const iplug::IPlugAPIBase& plug, const BundleNames& names);
std::string PluginTurtle(const iplug::IPlugAPIBase& plug, const BundleNames& names, const PortAnnotations& ports = {});
// The presets with their parameter values as port values and their whole state as the
// plug-in's state property. Each preset is restored once: on a plug-in just made, the first
// restore of a preset captures its state as it is, so such a preset holds the start-up state.
std::string PresetsTurtle(iplug::IPlugAPIBase& plug, const BundleNames& names);

// A port symbol from a parameter name: lower case, every run of other characters one "_"
// ("Ch2 Dbl Time" gives "ch2_dbl_time"); a leading digit gets a "_" before it.
std::string PortSymbol(const char* name);
} // namespace lv2
