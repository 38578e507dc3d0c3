// INI files: "[section]" lines and "key=value" lines, names matched without regard to case.
// Each call reads the file anew; a write replaces the file whole (kit/files), so a failed write
// never leaves a half-written settings file, and several keys can be written with one
// replacement. A path that cannot be read as a file (a FIFO, a folder, a file too large for
// settings) reads as no entries and is never written over. Lines the layer does not understand
// (comments) are kept as they are.
//
// A value reads back exactly as it was written. Blanks around a value are not part of it, and a
// line ends it, so a value with blanks at its ends, a line break, or double quotes at both ends
// is written in double quotes, with a backslash before a backslash or a double quote and "\n"
// and "\r" for the line breaks; any other value is written as it is, as it always was. A value
// that begins and ends with a double quote is read so.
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

constexpr char kQuote = '"';
constexpr char kEscape = '\\';

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsQuoted(const std::string& text) { return text.size() >= 2 && text.front() == kQuote && text.back() == kQuote; }

// The value as it stands on its line.
std::string EncodeValue(const std::string& value)
{
  const bool plain = value.empty() || (!IsBlank(value.front()) && !IsBlank(value.back()) &&
                                       value.find_first_of("\r\n") == std::string::npos && !IsQuoted(value));
  if (plain)
    return value;
  std::string encoded(1, kQuote);
  for (const char c : value)
  {
    if (c == '\n')
      encoded += "\\n";
    else if (c == '\r')
      encoded += "\\r";
    else
    {
      if (c == kEscape || c == kQuote)
        encoded += kEscape;
      encoded += c;
    }
  }
  return encoded + kQuote;
}

// The value of a line's text after its "=", blanks around it removed.
std::string DecodeValue(const std::string& text)
{
  if (!IsQuoted(text))
    return text;
  std::string value;
  for (size_t i = 1; i + 1 < text.size(); ++i)
  {
    char c = text[i];
    if (c == kEscape && i + 2 < text.size())
    {
      c = text[++i];
      c = c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    value += c;
  }
  return value;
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
      return DecodeValue(Trim(lines[i].substr(lines[i].find('=') + 1)));
  return std::nullopt;
}

// Sets (or with no value removes) the key of a section, or with no key removes the section.
void Apply(Lines& lines, const char* section, const char* key, const char* value)
{
  size_t header, end;
  const bool found = FindSection(lines, section, &header, &end);
  if (!key)
  {
    if (found)
      lines.erase(lines.begin() + static_cast<ptrdiff_t>(header), lines.begin() + static_cast<ptrdiff_t>(end));
  }
  else if (!found)
  {
    if (value)
    {
      lines.push_back(std::string("[") + section + "]");
      lines.push_back(std::string(key) + "=" + EncodeValue(value));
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
      lines.insert(lines.begin() + static_cast<ptrdiff_t>(at), std::string(key) + "=" + EncodeValue(value));
  }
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

BOOL SWELL_WritePrivateProfileStrings(const SWELL_ProfileString* strings, int count, const char* file)
{
  if (!file || count < 0 || (count > 0 && !strings))
    return FALSE;
  std::optional<Lines> read = Read(file);
  if (!read)
    return FALSE;
  for (int i = 0; i < count; ++i)
  {
    if (!strings[i].section)
      return FALSE;
    Apply(*read, strings[i].section, strings[i].key, strings[i].value);
  }
  return WriteWhole(file, *read) ? TRUE : FALSE;
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file)
{
  const SWELL_ProfileString one{section, key, value};
  return SWELL_WritePrivateProfileStrings(&one, 1, file);
}
