// Whole-file reading and replacing writes of state chunks (project files, the autosave file),
// and the opening of a sample file, which the sample loader then reads in pieces.
//
// A write replaces the file whole (kit/files): a crash, a kill or a full disk leaves the
// previous file as it was and no temporary file behind; a symlink stays a link to the rewritten
// file, and an existing file keeps its permissions. A read takes the whole file or nothing: a
// path that is not a regular file (a folder, a FIFO, a device), a file that is empty, too large
// for a chunk (2^31 bytes or more), reads short or cannot be allocated leaves the chunk
// untouched, and any reason other than a missing file is told in one line on stderr. A sample
// file is opened by the same rules.
#pragma once

#include <climits>
#include <cstdint>

#include "kit/files/WholeFile.h"
#include "kit/iplug/IByteChunk.h"

// The largest file a chunk holds: files of 2^31 bytes or more are refused.
constexpr uint64_t kOndavelMaxFileBytes = INT_MAX;

bool OndavelWriteChunkToFile(const char* path, const iplug::IByteChunk& chunk);
bool OndavelReadChunkFromFile(const char* path, iplug::IByteChunk& chunk);
// Opens a file for reading: a regular file of 1 to kOndavelMaxFileBytes bytes.
bool OndavelOpenFile(const char* path, kit::files::RegularFile& file);
