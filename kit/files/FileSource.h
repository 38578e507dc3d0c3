// An open regular file as a source of bytes for the decoders, which read it in pieces.
#pragma once

#include "kit/codec/Codec.h"
#include "kit/files/WholeFile.h"

namespace kit::files
{

class FileSource final : public kit::codec::ByteSource
{
public:
  explicit FileSource(RegularFile& file)
    : mFile(file)
  {
  }
  uint64_t Size() const override { return mFile.Size(); }
  bool ReadAt(void* destination, size_t count, uint64_t offset) override
  {
    return mFile.ReadAt(destination, count, offset);
  }

private:
  RegularFile& mFile;
};

} // namespace kit::files
