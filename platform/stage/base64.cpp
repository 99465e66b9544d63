/*
 * Base64 text is produced and parsed with the standard alphabet. Encoding packs each 3 bytes into
 * a 24-bit group and writes four 6-bit letters, padding a short last group with '='. Decoding
 * skips whitespace, rejects unknown letters and anything after padding, and emits the leftover
 * bits of a final group of two or three letters.
 */
#include "platform/stage/base64.h"

#include <array>

namespace stage {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int, 256> makeValues()
{
    // Bytes outside the alphabet stay -1, which base64Decode treats as invalid.
    std::array<int, 256> values{};
    for (int& value : values)
        value = -1;
    for (std::size_t index = 0; index < kAlphabet.size(); ++index)
        values[std::uint8_t(kAlphabet[index])] = int(index);
    return values;
}
constexpr std::array<int, 256> kValues = makeValues();

bool isSpace(char letter)
{
    return letter == ' ' || letter == '\n' || letter == '\r' || letter == '\t';
}

}  // namespace

std::string base64Encode(std::span<const std::uint8_t> bytes)
{
    std::string text;
    // Rounds up to whole 4-letter groups; for example 4 bytes reserve 8 letters.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t index = 0; index < bytes.size(); index += 3) {
        const std::size_t left = bytes.size() - index;
        const std::uint32_t group = std::uint32_t(bytes[index]) << 16 |
            (left > 1 ? std::uint32_t(bytes[index + 1]) << 8 : 0) |
            (left > 2 ? std::uint32_t(bytes[index + 2]) : 0);
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        // With one byte left (left == 1), only two letters carry data and two '=' follow.
        text += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        text += left > 2 ? kAlphabet[group & 63] : '=';
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    std::uint32_t group = 0;
    int filled = 0;
    int padding = 0;
    for (const char letter : text) {
        if (isSpace(letter))
            continue;
        if (letter == '=') {
            ++padding;
            continue;
        }
        const int value = kValues[std::uint8_t(letter)];
        if (value < 0 || padding > 0)
            return std::nullopt;
        group = group << 6 | std::uint32_t(value);
        if (++filled == 4) {
            bytes.push_back(std::uint8_t(group >> 16));
            bytes.push_back(std::uint8_t(group >> 8));
            bytes.push_back(std::uint8_t(group));
            group = 0;
            filled = 0;
        }
    }
    // One leftover letter holds just 6 bits, which is less than a byte, and padding has to
    // complete the final group to 4.
    if (filled == 1 || padding > 2 || (padding > 0 && filled + padding != 4))
        return std::nullopt;
    if (filled == 2)
        bytes.push_back(std::uint8_t(group >> 4));
    if (filled == 3) {
        // Three letters give 18 bits, which make two bytes, and the low 2 bits are dropped.
        bytes.push_back(std::uint8_t(group >> 10));
        bytes.push_back(std::uint8_t(group >> 2));
    }
    return bytes;
}

}  // namespace stage
