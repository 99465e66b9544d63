// Opening the file a request path names below the "web" folder of the current directory.
// The kernel resolves the path beneath "web" and refuses every step out of it, so links and
// dot segments (also percent-encoded ones) never reach a file outside, not even for a moment.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "filehost/internal/open_file.h"

// Decodes %XX escapes; fails on a broken escape or an encoded NUL byte.
std::optional<std::string> percentDecoded(std::string_view text);

// The regular file that requestPath (the path of a request, without its query) names below
// "web"; a folder stands for its "index.html". Fails when "web" is missing, the path does not
// decode, leads out of "web" (through "..", a link or an absolute path) or names no regular
// file.
std::optional<OpenFile> openWebFile(std::string_view requestPath);
