#include "fuzz/settings/FuzzFolder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fuzz_settings
{

const std::string& FuzzFolder()
{
  // Never destroyed: the exit handler that removes the folder runs after static destructors.
  static const std::string* folder = [] {
    const std::string base =
      access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::filesystem::temp_directory_path().string();
    auto* made = new std::string(base + "/ondavel-fuzz-XXXXXX");
    if (!mkdtemp(made->data()))
      std::abort();
    std::atexit([] {
      std::error_code error;
      std::filesystem::remove_all(*folder, error);
    });
    return made;
  }();
  return *folder;
}

void WriteInput(const std::string& path, const unsigned char* data, size_t size)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out.flush())
    std::abort();
}

} // namespace fuzz_settings
