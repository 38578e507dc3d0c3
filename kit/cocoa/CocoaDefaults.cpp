#include "kit/cocoa/CocoaDefaults.h"

#include "kit/cocoa/CocoaPaths.h"
#include "kit/wdl/base64.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace cocoa
{
namespace
{

constexpr const char* kStandardFileName = "user-defaults.json";

// The store as text; an unreadable or damaged file reads as an empty store.
nlohmann::json ReadStore(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return nlohmann::json::object();
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json store = nlohmann::json::parse(text.str(), nullptr, false);
  return store.is_object() ? store : nlohmann::json::object();
}

bool WriteStore(const std::string& path, const nlohmann::json& store)
{
  std::error_code error;
  const std::filesystem::path target(path);
  if (target.has_parent_path())
    std::filesystem::create_directories(target.parent_path(), error);
  const std::string temporary = path + ".tmp" + std::to_string(getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << store.dump();
    out.flush();
    if (!out)
    {
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0)
  {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

} // namespace

UserDefaults& UserDefaults::Standard()
{
  static UserDefaults defaults(ConfigFolder() + "/" + ProgramName() + "/" + kStandardFileName);
  return defaults;
}

bool UserDefaults::SetObject(const Data& value, const std::string& key)
{
  const int size = static_cast<int>(value.size());
  std::string encoded(static_cast<std::size_t>(wdl_base64encodedsize(size)) + 1, '\0');
  encoded.resize(static_cast<std::size_t>(wdl_base64encode(value.data(), encoded.data(), size)));
  // Read again first: another instance may have stored entries since.
  nlohmann::json store = ReadStore(mFilePath);
  store[key] = encoded;
  return WriteStore(mFilePath, store);
}

std::optional<Data> UserDefaults::DataForKey(const std::string& key) const
{
  const nlohmann::json store = ReadStore(mFilePath);
  const auto entry = store.find(key);
  if (entry == store.end() || !entry->is_string())
    return std::nullopt;
  const std::string& encoded = entry->get_ref<const std::string&>();
  const int length = static_cast<int>(encoded.size());
  Data data(static_cast<std::size_t>(wdl_base64decodedmaxsize(length)));
  const int size = wdl_base64decode(encoded.data(), length, data.data(), static_cast<int>(data.size()));
  if (size < 0)
    return std::nullopt;
  data.resize(static_cast<std::size_t>(size));
  return data;
}

} // namespace cocoa
