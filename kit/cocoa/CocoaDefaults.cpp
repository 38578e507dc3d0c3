#include "kit/cocoa/CocoaDefaults.h"

#include "kit/cocoa/CocoaPaths.h"
#include "kit/files/FileLock.h"
#include "kit/files/FileReplace.h"
#include "kit/files/WholeFile.h"
#include "kit/wdl/base64.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace cocoa
{
namespace
{

constexpr const char* kStandardFileName = "user-defaults.json";
constexpr const char* kLockSuffix = ".lock";
constexpr const char* kAsideInfix = ".damaged-";
constexpr int kMaxAsideNames = 1000;
// The deepest nesting of arrays and objects a store may hold: the store itself is one level,
// and a deeper value would make writing it back recurse without bound.
constexpr int kMaxNesting = 64;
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

// Whether the JSON text nests arrays and objects deeper than kMaxNesting (brackets inside
// strings do not count).
bool NestsTooDeep(const std::string& text)
{
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text)
  {
    if (escaped)
      escaped = false;
    else if (inString)
    {
      escaped = c == '\\';
      inString = c != '"';
    }
    else if (c == '"')
      inString = true;
    else if ((c == '[' || c == '{') && ++depth > kMaxNesting)
      return true;
    else if (c == ']' || c == '}')
      --depth;
  }
  return false;
}

struct Store
{
  enum class EState
  {
    kRead,      // missing or empty files too: an empty store
    kDamaged,   // not a store this layer can read
    kUnreadable // not a file that can be read (not a regular file, too large, unreadable)
  };
  EState mState = EState::kRead;
  nlohmann::json mMembers = nlohmann::json::object();
};

Store ReadStore(const std::string& path)
{
  std::string text;
  std::string error;
  if (!kit::files::ReadWholeFile(path.c_str(), kMaxStoreBytes, text, error))
  {
    if (error.empty())
      return {};
    std::fprintf(stderr, "%s\n", error.c_str());
    return {Store::EState::kUnreadable};
  }
  if (text.empty())
    return {};
  if (NestsTooDeep(text))
    return {Store::EState::kDamaged};
  nlohmann::json members = nlohmann::json::parse(text, nullptr, false);
  if (!members.is_object())
    return {Store::EState::kDamaged};
  return {Store::EState::kRead, std::move(members)};
}

// Moves a damaged store to the first free name "<store>.damaged-<n>", where the user can still
// find what it held; false when it cannot be moved.
bool SetAside(const std::string& path)
{
  // A store reached through a link: its file is moved, and the new store written through the link.
  const std::string file = kit::files::ResolveWriteTarget(path);
  for (int n = 1; !file.empty() && n <= kMaxAsideNames; ++n)
  {
    const std::string aside = file + kAsideInfix + std::to_string(n);
    if (renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
    {
      std::fprintf(stderr, "The remembered files in '%s' could not be read; they are kept in '%s'.\n", file.c_str(),
                   aside.c_str());
      return true;
    }
    if (errno != EEXIST)
      break;
  }
  return false;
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
    std::error_code error;
    const std::filesystem::path target(mFilePath);
    if (target.has_parent_path())
      std::filesystem::create_directories(target.parent_path(), error);
    // Another process, or another instance in this one, may store entries at the same time:
    // each reads the store again and writes it back under the lock.
    const kit::files::FileLock lock(mFilePath + kLockSuffix);
    if (!lock.Held())
      return false;
    Store store = ReadStore(mFilePath);
    if (store.mState == Store::EState::kUnreadable || (store.mState == Store::EState::kDamaged && !SetAside(mFilePath)))
      return false;
    store.mMembers[MemberName(key)] = Base64(value.data(), static_cast<int>(value.size()));
    const std::string text = store.mMembers.dump();
    return kit::files::ReplaceFile(mFilePath.c_str(), text.data(), text.size());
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
    const Store store = ReadStore(mFilePath);
    const auto entry = store.mMembers.find(MemberName(key));
    if (entry == store.mMembers.end() || !entry->is_string())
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
