// Whole-file reading and replacing writes of state chunks, and the opening of sample files.
#include "instrument/OndavelFiles.h"

#include <cstdio>
#include <string>

#include "kit/files/FileReplace.h"

namespace
{
bool Refuse(const std::string& reason)
{
  std::fprintf(stderr, "Ondavel: %s\n", reason.c_str());
  return false;
}
} // namespace

bool OndavelWriteChunkToFile(const char* path, const iplug::IByteChunk& chunk)
{
  return kit::files::ReplaceFile(path, chunk.GetData(), static_cast<size_t>(chunk.Size()));
}

bool OndavelOpenFile(const char* path, kit::files::RegularFile& file)
{
  if (!file.Open(path, kOndavelMaxFileBytes))
    return file.Missing() ? false : Refuse(file.Error());
  return file.Size() > 0;
}

bool OndavelReadChunkFromFile(const char* path, iplug::IByteChunk& chunk)
{
  kit::files::RegularFile file;
  if (!OndavelOpenFile(path, file))
    return false;
  const int size = static_cast<int>(file.Size());
  iplug::IByteChunk contents;
  if (contents.Resize(size) != size)
    return Refuse(std::string("cannot read '") + path + "': out of memory");
  if (!file.ReadAt(contents.GetData(), static_cast<size_t>(size), 0))
    return Refuse(std::string("cannot read '") + path + "': it read shorter than its size");
  chunk = std::move(contents);
  return true;
}
