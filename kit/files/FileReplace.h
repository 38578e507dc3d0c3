// Replacing a file whole. The bytes go to an unnamed file in the target's folder, are flushed
// to the disk and only then take the target's name, so a crash, a kill or a full disk leaves the
// previous file as it was and no temporary file behind.
//
// What the user set up is kept: a symlink is followed and its target replaced (the link stays a
// link), an existing file keeps its permissions, and a new file gets the usual ones (0666 less
// the umask). Only a regular file is replaced; a path that names a directory, a FIFO or a
// device fails.
#pragma once

#include <cstddef>
#include <string>

namespace kit::files
{

// False when the file could not be written whole; the previous file is then unchanged.
bool ReplaceFile(const char* path, const void* data, size_t size);

// The path a write to `path` lands on: symlinks in its last component followed (a dangling
// link gives its target). Empty when the links loop.
std::string ResolveWriteTarget(const std::string& path);

} // namespace kit::files
