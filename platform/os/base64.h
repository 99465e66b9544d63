// Base64 of RFC 4648 (standard alphabet, "=" padding): pictures that servers send as text, the
// WebSocket accept value, stored secrets. The engine's and the WebSocket's names forward here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace os {

inline constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64Encode(std::span<const std::uint8_t> bytes);
inline std::string base64Encode(std::string_view bytes)
{
    return base64Encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}
// White space is skipped; padding may be left out. Nothing for any other character outside
// the alphabet, misplaced padding or a lone trailing character.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

}  // namespace os
