// Reading a file given by path. Every reader of a user's path goes through RegularFile: it
// opens without blocking, so a FIFO or a device can never hang the caller, and it accepts only a
// regular file no larger than the caller's limit. Anything else is a failed read with a
// one-line reason, before a byte is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kit::files
{

class RegularFile
{
public:
  RegularFile() = default;
  ~RegularFile();
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  // False when the path cannot be opened, is not a regular file, or holds more than maxBytes;
  // Error() then says why.
  bool Open(const char* path, uint64_t maxBytes);

  // Reads `count` bytes from `offset`; false when the file ends before them (it shrank since
  // it was opened) or the read fails.
  bool ReadAt(void* destination, size_t count, uint64_t offset);

  // True while the file still has the size it had when opened.
  bool SizeUnchanged() const;

  uint64_t Size() const { return mSize; }
  // True when the open failed only because nothing exists at the path.
  bool Missing() const { return mMissing; }
  // One line, without a newline: "cannot read 'PATH': REASON".
  const std::string& Error() const { return mError; }

private:
  bool Fail(const char* path, const std::string& reason);

  int mDescriptor = -1;
  uint64_t mSize = 0;
  bool mMissing = false;
  std::string mError;
};

// The whole file into `bytes`; on failure `bytes` is untouched and `error` says why (empty
// when nothing exists at the path). Running out of memory is a failure too.
bool ReadWholeFile(const char* path, uint64_t maxBytes, std::string& bytes, std::string& error);

} // namespace kit::files
