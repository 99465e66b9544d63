// Standard base64 (RFC 4648, with padding) for the pictures the sign-in pages exchange.
#pragma once

#include <optional>
#include <string>
#include <string_view>

std::string base64Encode(std::string_view bytes);

// Nothing for text that is not padded base64; line breaks and blanks are skipped.
std::optional<std::string> base64Decode(std::string_view text);
