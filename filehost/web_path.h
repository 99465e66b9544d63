// Finding the file a request path names below the "web" folder of the current directory.
// The answer is always a canonical path inside that folder, so links and dot segments
// (also percent-encoded ones) can never lead a request to a file outside it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Decodes %XX escapes; fails on a broken escape or an encoded NUL byte.
std::optional<std::string> percentDecoded(std::string_view text);

// True when path has at least root's components and begins with them, one by one.
bool isInside(const std::filesystem::path& path, const std::filesystem::path& root);

// The regular file that requestPath (the path of a request, without its query) names below
// "web": a folder stands for its "index.html". Fails when "web" is missing, the path does not
// decode, resolves outside "web" or names no regular file.
std::optional<std::filesystem::path> resolveWebPath(std::string_view requestPath);
