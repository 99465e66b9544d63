#include "filehost/web_path.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace {

int hexValue(char digit) {
  if (digit >= '0' && digit <= '9') {
    return digit - '0';
  }
  if (digit >= 'a' && digit <= 'f') {
    return digit - 'a' + 10;
  }
  if (digit >= 'A' && digit <= 'F') {
    return digit - 'A' + 10;
  }
  return -1;
}

// Canonical form of path when it exists and lies inside root.
std::optional<fs::path> canonicalInside(const fs::path& path, const fs::path& root) {
  std::error_code error;
  auto canonical = fs::canonical(path, error);
  if (error || !isInside(canonical, root)) {
    return std::nullopt;
  }
  return canonical;
}

}  // namespace

std::optional<std::string> percentDecoded(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded += text[i];
      continue;
    }
    if (i + 2 >= text.size()) {
      return std::nullopt;
    }
    const int high = hexValue(text[i + 1]);
    const int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0 || (high == 0 && low == 0)) {
      return std::nullopt;
    }
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return decoded;
}

bool isInside(const fs::path& path, const fs::path& root) {
  auto pathPart = path.begin();
  for (auto rootPart = root.begin(); rootPart != root.end(); ++rootPart, ++pathPart) {
    if (pathPart == path.end() || *pathPart != *rootPart) {
      return false;
    }
  }
  return true;
}

std::optional<fs::path> resolveWebPath(std::string_view requestPath) {
  const auto decoded = percentDecoded(requestPath);
  if (!decoded) {
    return std::nullopt;
  }
  std::error_code error;
  const auto root = fs::canonical("web", error);
  if (error) {
    return std::nullopt;
  }
  // A leading "/" would make the joined path absolute and drop the root.
  const auto relative = std::string_view(*decoded).substr(
      std::min(decoded->find_first_not_of('/'), decoded->size()));
  auto wanted = canonicalInside(root / relative, root);
  if (wanted && fs::is_directory(*wanted, error)) {
    // The index file may itself be a link that leads elsewhere.
    wanted = canonicalInside(*wanted / "index.html", root);
  }
  if (!wanted || !fs::is_regular_file(*wanted, error)) {
    return std::nullopt;
  }
  return wanted;
}
