// The user-defaults store on arbitrary bytes. Besides the sanitizers' checks (no recursion
// without bound on deep nesting among them): storing an entry always succeeds and reads back,
// an entry the store held before still reads the same, and a store that could not be read is
// kept aside, byte for byte, instead of being written over.
#include "fuzz/settings/FuzzFolder.h"
#include "kit/cocoa/CocoaDefaults.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
std::string Contents(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const std::string path = fuzz_settings::FuzzFolder() + "/user-defaults.json";
  static const std::string aside = path + ".damaged-1";
  fuzz_settings::WriteInput(path, data, size);
  std::remove(aside.c_str());

  cocoa::UserDefaults defaults(path);
  const std::optional<cocoa::Data> before = defaults.DataForKey("/samples/a.wav");
  const cocoa::Data stored = {1, 2, 3};
  if (!defaults.SetObject(stored, "/samples/b.wav") || defaults.DataForKey("/samples/b.wav") != stored ||
      defaults.DataForKey("/samples/a.wav") != before)
    std::abort();
  const std::string kept = Contents(aside);
  if (!kept.empty() && kept != std::string(reinterpret_cast<const char*>(data), size))
    std::abort();
  return 0;
}
