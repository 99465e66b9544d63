// Writing a whole file so that readers see the old or the new content, never a part:
// a private temporary file in the same folder, flushed, then renamed over the target.
#pragma once

#include <string>
#include <sys/types.h>

namespace stage {

// mode: permission bits of the new file (e.g. 0600). Fails (false, errno text in *error).
bool writeFileAtomically(const std::string& path, const std::string& content, mode_t mode,
                         std::string* error);

}  // namespace stage
