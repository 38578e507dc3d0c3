// Writes the bundle's manifest.ttl and ondavel.ttl into the folder given as the only argument,
// from the instrument's parameters.
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "auv3/lv2/OndavelLv2.h"

namespace
{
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
  if (!WriteText(folder + "/manifest.ttl", lv2::ManifestTurtle(*plug, kOndavelBundleNames)) ||
      !WriteText(folder + "/" + kOndavelBundleNames.description, lv2::PluginTurtle(*plug, kOndavelBundleNames)))
  {
    std::fprintf(stderr, "%s: cannot write the Turtle into %s\n", argv[0], folder.c_str());
    return 1;
  }
  return 0;
}
