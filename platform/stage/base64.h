// Base64 of RFC 4648 (standard alphabet, "=" padding), as the engine offers it for pictures
// that servers send as text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace stage {

std::string base64Encode(std::span<const std::uint8_t> bytes);
// White space is skipped; padding may be left out. Nothing for any other character outside
// the alphabet, misplaced padding or a lone trailing character.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

}  // namespace stage
