// A folder of the fuzz process's own for the files each input is written to: in shared memory
// where the system has it, so that a write's flushes cost nothing; removed when the process ends.
#pragma once

#include <string>

namespace fuzz_settings
{

// The folder's path, made on the first call.
const std::string& FuzzFolder();

// Writes the bytes as the whole file at path; aborts when it cannot.
void WriteInput(const std::string& path, const unsigned char* data, size_t size);

} // namespace fuzz_settings
