/*
 * Encodes and decodes padded base64 using the alphabet kBase64Chars, working in groups of three
 * bytes and four characters.
 */
#include "standin/internal/base64.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "shell/base64_alphabet.h"

std::string base64Encode(std::string_view bytes)
{
    std::string text;
    // Every started three-byte group becomes four characters, so 4 input bytes reserve 8
    // characters.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            group = (group << 8) | (k < count ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        }
        for (std::size_t k = 0; k < 4; ++k) {
            // count input bytes fill count + 1 characters and the rest are '=', so two bytes give
            // three characters and one '='.
            text.push_back(k <= count ? kBase64Chars[(group >> (18 - 6 * k)) & 0x3f] : '=');
        }
    }
    return text;
}

std::optional<std::string> base64Decode(std::string_view input)
{
    std::string text;
    for (const char c : input) {
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
            text.push_back(c);
        }
    }
    // Once blanks are dropped, the text must be a whole number of four-character groups. Empty
    // text passes and decodes to empty bytes.
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::array<int, 256> values;
    values.fill(-1);
    for (std::size_t i = 0; i < kBase64Chars.size(); ++i) {
        values[static_cast<unsigned char>(kBase64Chars[i])] = static_cast<int>(i);
    }
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Padding is counted only in the last group: one trailing '=' leaves two bytes, and two
        // trailing '=' leave one byte.
        const std::size_t padding =
            last ? (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=') : 0;
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            // Padded places count as zero bits. Any other character outside the alphabet makes the
            // whole input fail.
            const int value = k >= 4 - padding ? 0 : values[static_cast<unsigned char>(text[i + k])];
            if (value < 0) {
                return std::nullopt;
            }
            group = (group << 6) | static_cast<std::uint32_t>(value);
        }
        for (std::size_t k = 0; k < 3 - padding; ++k) {
            bytes.push_back(static_cast<char>((group >> (16 - 8 * k)) & 0xff));
        }
    }
    return bytes;
}
