// Reading of a "Range" request header value against a file's length.
// Only the first range of the value is answered; a value we cannot satisfy is refused, so
// that an answer never announces bytes that do not exist.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Offsets of the first and the last byte to send, both inside the file.
struct ByteRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;

    std::uint64_t size() const { return last - first + 1; }
    bool operator==(const ByteRange&) const = default;
};

// Accepts "bytes=A-B" (B clamped to the last byte), "bytes=A-" (to the end) and "bytes=-N"
// (the last N bytes); text after the leading digits of B or N, such as further ranges, is
// ignored. Fails (nullopt) when the value has no "-", a number is missing, the start lies at
// or past the end of the file or after the end of the range, or the file is empty.
std::optional<ByteRange> parseByteRange(std::string_view value, std::uint64_t fileLength);
