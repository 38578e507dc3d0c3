// Writes the bundle's manifest.ttl, ondavel.ttl and presets.ttl into the folder given as the only
// argument, from the instrument's parameter table and its preset.
#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "auv3/lv2/OndavelLv2.h"
#include "instrument/OndavelParams.h"

namespace
{
// The port groups are the parameter table's groups, in their order.
std::array<lv2::PortGroup, kParamGroupNames.size()> PortGroups()
{
  std::array<lv2::PortGroup, kParamGroupNames.size()> groups{};
  for (size_t i = 0; i < groups.size(); ++i)
    groups[i] = {kParamGroupNames[i].symbol, kParamGroupNames[i].name};
  return groups;
}

lv2::ParamPort DescribeParamPort(int paramIdx)
{
  const OndavelParamSpec& row = kParamSpecs[static_cast<size_t>(paramIdx)];
  return {static_cast<int>(row.group), row.unit};
}

bool WriteText(const std::string& path, const std::string& text)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return static_cast<bool>(out);
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: %s BUNDLE_FOLDER\n", argv[0]);
    return 2;
  }
  const std::unique_ptr<iplug::IPlugAPIBase> plug(iplug::MakePlug(iplug::InstanceInfo{}));
  const std::string folder = argv[1];
  const auto groups = PortGroups();
  const lv2::PortAnnotations ports = {groups, &DescribeParamPort};
  const lv2::BundleNames& names = kOndavelBundleNames;
  if (!WriteText(folder + "/manifest.ttl", lv2::ManifestTurtle(*plug, names)) ||
      !WriteText(folder + "/" + names.description, lv2::PluginTurtle(*plug, names, ports)) ||
      !WriteText(folder + "/" + names.presets, lv2::PresetsTurtle(*plug, names)))
  {
    std::fprintf(stderr, "%s: cannot write the Turtle into %s\n", argv[0], folder.c_str());
    return 1;
  }
  return 0;
}
