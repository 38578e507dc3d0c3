// The sample path inside a state chunk, rewritten for a host that stores paths in a form of its
// own (a path relative to its session, say) and gives them back as absolute paths.
#pragma once

#include <functional>
#include <string>

#include "kit/iplug/IByteChunk.h"

// Copies a state chunk of the current format into `out` with its sample path p replaced by
// map(p). False, and `out` untouched, when the chunk is of another format, ends early or names
// no sample.
bool OndavelMapStateSamplePath(const iplug::IByteChunk& in, iplug::IByteChunk& out,
                               const std::function<std::string(const std::string&)>& map);
