// A regular file mapped read-only, for decoders that read a whole file in place. The file is
// opened as RegularFile opens it (no FIFO, device or folder; the caller's size limit) and its
// pages are faulted in at once.
//
// A file cut short while it is mapped would make every read past its new end raise SIGBUS and
// end the program. While a MappedFile exists such a fault is caught: the rest of the mapping
// reads as zeros from then on, and Truncated() tells the caller that what it read is not the
// file, so the read is a failure. Faults outside every mapping keep their usual effect.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "kit/files/WholeFile.h"

namespace kit::files
{

class MappedFile
{
public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // False when the path cannot be read as a file within maxBytes or cannot be mapped; Error()
  // then says why in one line.
  bool Map(const char* path, uint64_t maxBytes);

  const unsigned char* Data() const { return mData; }
  size_t Size() const { return mSize; }
  const std::string& Error() const { return mError; }

  // True when the file shrank while it was mapped (some reads may have seen zeros in place of
  // its bytes), or no longer has the size it was mapped at.
  bool Truncated() const;

private:
  const unsigned char* mData = nullptr;
  size_t mSize = 0;
  int mSlot = -1;
  std::string mError;
  RegularFile mFile;
};

} // namespace kit::files
