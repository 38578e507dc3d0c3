// Whole-file reading and writing of state chunks (project files, the autosave file).
//
// A write goes to a temporary file in the target's folder, is checked (every byte written,
// flushed to the disk, closed) and only then renamed over the target: a crash, a kill or a full
// disk leaves the previous file as it was. A read takes the whole file or nothing: a file that
// cannot be opened, is empty, is too large for a chunk (2^31 bytes or more), reads short or
// cannot be allocated leaves the chunk untouched.
#pragma once

#include "kit/iplug/IByteChunk.h"

bool OndavelWriteChunkToFile(const char* path, const iplug::IByteChunk& chunk);
bool OndavelReadChunkFromFile(const char* path, iplug::IByteChunk& chunk);
