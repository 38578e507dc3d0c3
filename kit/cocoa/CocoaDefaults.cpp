#include "kit/cocoa/CocoaDefaults.h"

#include "kit/cocoa/CocoaPaths.h"
#include "kit/files/FileReplace.h"
#include "kit/files/WholeFile.h"
#include "kit/wdl/base64.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>

namespace cocoa
{
namespace
{

constexpr const char* kStandardFileName = "user-defaults.json";
// Far more than any number of remembered files needs; a larger file is not a store of ours.
constexpr uint64_t kMaxStoreBytes = uint64_t{64} << 20;
// Keys are bytes (file paths among them), JSON member names are Unicode text. A key that is
// valid UTF-8 is its own member name, as stores have always held them; any other key is stored
// as this prefix and its base64. No text key begins with a zero byte, so the two never meet.
const std::string kEncodedKeyPrefix{'\0', 'b', '6', '4', ':'};

std::string Base64(const unsigned char* bytes, int size)
{
  std::string encoded(static_cast<std::size_t>(wdl_base64encodedsize(size)) + 1, '\0');
  encoded.resize(static_cast<std::size_t>(wdl_base64encode(bytes, encoded.data(), size)));
  return encoded;
}

bool IsText(const std::string& key)
{
  if (!key.empty() && key.front() == '\0')
    return false;
  try
  {
    (void)nlohmann::json(key).dump();
    return true;
  }
  catch (const nlohmann::json::exception&)
  {
    return false;
  }
}

std::string MemberName(const std::string& key)
{
  if (IsText(key))
    return key;
  return kEncodedKeyPrefix + Base64(reinterpret_cast<const unsigned char*>(key.data()), static_cast<int>(key.size()));
}

// The store as JSON. A missing, empty or damaged file is an empty store; a path that cannot be
// read (not a regular file, too large, unreadable) gives nothing, so nothing is written over it.
std::optional<nlohmann::json> ReadStore(const std::string& path)
{
  std::string text;
  std::string error;
  if (!kit::files::ReadWholeFile(path.c_str(), kMaxStoreBytes, text, error))
  {
    if (error.empty())
      return nlohmann::json::object();
    std::fprintf(stderr, "%s\n", error.c_str());
    return std::nullopt;
  }
  nlohmann::json store = nlohmann::json::parse(text, nullptr, false);
  return store.is_object() ? store : nlohmann::json::object();
}

bool WriteStore(const std::string& path, const nlohmann::json& store)
{
  std::error_code error;
  const std::filesystem::path target(path);
  if (target.has_parent_path())
    std::filesystem::create_directories(target.parent_path(), error);
  const std::string text = store.dump();
  return kit::files::ReplaceFile(path.c_str(), text.data(), text.size());
}

} // namespace

UserDefaults& UserDefaults::Standard()
{
  static UserDefaults defaults(ConfigFolder() + "/" + ProgramName() + "/" + kStandardFileName);
  return defaults;
}

bool UserDefaults::SetObject(const Data& value, const std::string& key)
{
  // A store that cannot be written (or memory that runs out) is a failed write, never the end
  // of the program.
  try
  {
    // Read again first: another instance may have stored entries since.
    std::optional<nlohmann::json> store = ReadStore(mFilePath);
    if (!store)
      return false;
    (*store)[MemberName(key)] = Base64(value.data(), static_cast<int>(value.size()));
    return WriteStore(mFilePath, *store);
  }
  catch (const std::exception&)
  {
    return false;
  }
}

std::optional<Data> UserDefaults::DataForKey(const std::string& key) const
{
  try
  {
    const std::optional<nlohmann::json> store = ReadStore(mFilePath);
    if (!store)
      return std::nullopt;
    const auto entry = store->find(MemberName(key));
    if (entry == store->end() || !entry->is_string())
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
  catch (const std::exception&)
  {
    return std::nullopt;
  }
}

} // namespace cocoa
