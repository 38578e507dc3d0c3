// INI files: "[section]" lines and "key=value" lines, names matched without regard to case.
// Each call reads the file anew; a write replaces the file whole (kit/files), so a failed write
// never leaves a half-written settings file. A path that cannot be read as a file (a FIFO, a
// folder, a file too large for settings) reads as no entries and is never written over. Lines
// the layer does not understand (comments) are kept as they are.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <strings.h>
#include <vector>

#include "kit/files/FileReplace.h"
#include "kit/files/WholeFile.h"
#include "kit/swell/swell.h"

namespace
{
constexpr uint64_t kMaxIniBytes = 1 << 20;

using Lines = std::vector<std::string>;

std::string Trim(const std::string& s)
{
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos)
    return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The file's lines; a missing file has none. Nothing when the path cannot be read as a file.
std::optional<Lines> Read(const char* file)
{
  std::string text;
  std::string error;
  if (!kit::files::ReadWholeFile(file, kMaxIniBytes, text, error))
  {
    if (!error.empty())
    {
      std::fprintf(stderr, "%s\n", error.c_str());
      return std::nullopt;
    }
    text.clear();
  }
  Lines lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
  {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The section's name when the line opens one.
std::optional<std::string> SectionName(const std::string& line)
{
  const std::string t = Trim(line);
  if (t.size() < 2 || t.front() != '[' || t.find(']') == std::string::npos)
    return std::nullopt;
  return Trim(t.substr(1, t.find(']') - 1));
}

bool IsKey(const std::string& line, const char* key)
{
  const size_t eq = line.find('=');
  return eq != std::string::npos && !SectionName(line) && !strcasecmp(Trim(line.substr(0, eq)).c_str(), key);
}

// The lines of a section: [header, end). False when the file has no such section.
bool FindSection(const Lines& lines, const char* section, size_t* header, size_t* end)
{
  for (size_t i = 0; i < lines.size(); ++i)
  {
    const auto name = SectionName(lines[i]);
    if (!name || strcasecmp(name->c_str(), section))
      continue;
    *header = i;
    *end = i + 1;
    while (*end < lines.size() && !SectionName(lines[*end]))
      ++*end;
    return true;
  }
  return false;
}

std::optional<std::string> Lookup(const char* section, const char* key, const char* file)
{
  if (!section || !key || !file)
    return std::nullopt;
  const std::optional<Lines> read = Read(file);
  if (!read)
    return std::nullopt;
  const Lines& lines = *read;
  size_t header, end;
  if (!FindSection(lines, section, &header, &end))
    return std::nullopt;
  for (size_t i = header + 1; i < end; ++i)
    if (IsKey(lines[i], key))
      return Trim(lines[i].substr(lines[i].find('=') + 1));
  return std::nullopt;
}

bool WriteWhole(const char* file, const Lines& lines)
{
  std::string text;
  for (const auto& line : lines)
    text += line + "\n";
  return kit::files::ReplaceFile(file, text.data(), text.size());
}
} // namespace

DWORD GetPrivateProfileString(const char* section, const char* key, const char* def, char* buf, DWORD bufsz,
                              const char* file)
{
  if (!buf || !bufsz)
    return 0;
  const auto value = Lookup(section, key, file);
  const std::string text = value ? *value : (def ? def : "");
  const size_t n = std::min<size_t>(text.size(), bufsz - 1);
  memcpy(buf, text.data(), n);
  buf[n] = '\0';
  return static_cast<DWORD>(n);
}

UINT GetPrivateProfileInt(const char* section, const char* key, int def, const char* file)
{
  const auto value = Lookup(section, key, file);
  return static_cast<UINT>(value ? atoi(value->c_str()) : def);
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file)
{
  if (!section || !file)
    return FALSE;
  std::optional<Lines> read = Read(file);
  if (!read)
    return FALSE;
  Lines& lines = *read;
  size_t header, end;
  const bool found = FindSection(lines, section, &header, &end);
  if (!key)
  {
    // No key: the whole section goes.
    if (found)
      lines.erase(lines.begin() + static_cast<ptrdiff_t>(header), lines.begin() + static_cast<ptrdiff_t>(end));
  }
  else if (!found)
  {
    if (value)
    {
      lines.push_back(std::string("[") + section + "]");
      lines.push_back(std::string(key) + "=" + value);
    }
  }
  else
  {
    size_t at = end;
    while (at > header + 1 && Trim(lines[at - 1]).empty())
      --at;
    for (size_t i = header + 1; i < end; ++i)
      if (IsKey(lines[i], key))
      {
        lines.erase(lines.begin() + static_cast<ptrdiff_t>(i));
        at = i;
        break;
      }
    if (value)
      lines.insert(lines.begin() + static_cast<ptrdiff_t>(at), std::string(key) + "=" + value);
  }
  return WriteWhole(file, lines) ? TRUE : FALSE;
}
