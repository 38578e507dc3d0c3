// Replacing a file whole. The bytes go to an unnamed file in the target's folder, are flushed
// to the disk and only then take the target's name, so a crash, a kill or a full disk leaves the
// previous file as it was.
//
// What the user set up is kept: a symlink is followed and its target replaced (the link stays a
// link); an existing file keeps its permissions, its owner and group and its extended attributes
// (ACLs among them), and a new file gets the usual ones (0666 less the umask). Where the new file
// cannot carry them (the owner belongs to another user, an attribute cannot be set), or the file
// has other hard links that must see the new bytes, the file is written in place instead: its
// space is reserved first, so a full disk fails before a byte changes. Only a regular file is
// replaced; a path that names a directory, a FIFO or a device fails.
//
// A temporary file has a name only between its writing and its rename, and its writer holds a
// lock on it all that time. A write that was killed in between leaves the name behind; every
// write sweeps such leftovers from its folder, whatever file they were meant for, but never one
// whose lock is held.
#pragma once

#include <cstddef>
#include <string>

namespace kit::files
{

// False when the file could not be written whole; on the rename path the previous file is then
// unchanged.
bool ReplaceFile(const char* path, const void* data, size_t size);

// The path a write to `path` lands on: symlinks in its last component followed (a dangling
// link gives its target). Empty when the links loop.
std::string ResolveWriteTarget(const std::string& path);

} // namespace kit::files
