// Whole-file writes that readers never see half done: the bytes go to a temporary file in
// the same folder, are flushed to disk, and the temporary file is renamed over the target.
#pragma once

#include <string>
#include <string_view>

// Throws std::runtime_error when the file cannot be written.
void writeFileAtomically(const std::string& path, std::string_view bytes);

// The whole file, or nothing when it cannot be read.
bool readWholeFile(const std::string& path, std::string& bytes);
