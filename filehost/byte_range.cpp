/*
 * Turns the value of an HTTP Range header into an inclusive byte range of a file of fileLength
 * bytes. Anything up to the first '=' is dropped, so "bytes=" may be present or absent. The text
 * either side of the first dash is trimmed and read as "start-end", "start-" or "-suffix". Only
 * leading digits count, so "0-5,10-20" gives bytes 0 to 5. A malformed value, one beginning past
 * the end, or any value against an empty file yields nullopt.
 */
#include "filehost/byte_range.h"

#include <algorithm>
#include <limits>

namespace {

// Leading decimal digits of text; nullopt when text does not begin with one. Saturates
// instead of wrapping, so a huge number stays past any file's end.
std::optional<std::uint64_t> leadingNumber(std::string_view text)
{
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return std::nullopt;
    }
    constexpr auto limit = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t number = 0;
    for (const char digit : text) {
        if (digit < '0' || digit > '9') {
            break;
        }
        const auto value = static_cast<std::uint64_t>(digit - '0');
        // Checks before multiplying so the result cannot pass the limit; once it would, the number
        // stays at the maximum for the rest of the digits.
        number = number > (limit - value) / 10 ? limit : number * 10 + value;
    }
    return number;
}

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    // Text made only of spaces and tabs returns empty above, so here first is valid and the last
    // non-blank position is at or after it.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::optional<ByteRange> parseByteRange(std::string_view value, std::uint64_t fileLength)
{
    if (const auto equals = value.find('='); equals != std::string_view::npos) {
        value.remove_prefix(equals + 1);
    }
    const auto dash = value.find('-');
    // With fileLength 0 no byte can be served, and the lastByte computed below would wrap.
    if (dash == std::string_view::npos || fileLength == 0) {
        return std::nullopt;
    }
    const auto startText = trimmed(value.substr(0, dash));
    const auto endText = trimmed(value.substr(dash + 1));
    const auto lastByte = fileLength - 1;

    if (startText.empty()) {
        const auto suffix = leadingNumber(endText);
        if (!suffix || *suffix == 0) {
            return std::nullopt;
        }
        // A suffix longer than the file selects the whole file: "-500" on a 100-byte file gives 0
        // to 99.
        return ByteRange{fileLength - std::min(*suffix, fileLength), lastByte};
    }
    const auto start = leadingNumber(startText);
    if (!start || *start > lastByte) {
        return std::nullopt;
    }
    if (endText.empty()) {
        return ByteRange{*start, lastByte};
    }
    const auto end = leadingNumber(endText);
    if (!end || *end < *start) {
        return std::nullopt;
    }
    // An end past the file is clamped: "10-999" on a 100-byte file gives 10 to 99.
    return ByteRange{*start, std::min(*end, lastByte)};
}
