// Whole files read and written in one call. A write replaces the file so that a reader sees
// the old or the new content, never a part, and a crash leaves one of the two: the bytes go
// to a private file beside the target, reach the disk, and are renamed over it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace os {

// The file's bytes; nothing when it cannot be opened or read.
[[nodiscard]] std::optional<std::string> readWholeFile(const std::string& path);

// mode: permission bits of the new file (the umask does not apply). False when a step
// fails; the target then keeps its old content, nothing is left beside it, and *error (when
// given) names the step and the system's reason.
[[nodiscard]] bool writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode = 0644,
                                       std::string* error = nullptr);

// Removes from `folder` the temporary files of writes that never finished (the process died
// between creating and renaming one) and gives their count. Only for a folder whose writers
// are all stopped, as at the start of the one program that writes there: a running write's
// temporary file looks the same.
std::size_t removeUnfinishedWrites(const std::string& folder);

}  // namespace os
