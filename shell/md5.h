// MD5 (RFC 1321) of bytes, of a text and of a file, as 32 lower-case hexadecimal digits:
// the student password's wire form and the package checks of the update chain.
// Each digest uses a fresh context; the functions are reentrant.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct Md5Context {
    std::array<std::uint8_t, 64> buffer{};  // the block being filled
    std::uint64_t bitCount = 0;             // message length so far, in bits
    std::array<std::uint32_t, 4> state = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};
};

// Feeds bytes into the context; any length, 0 included.
void md5Update(Md5Context& context, const void* bytes, std::size_t length);
// Runs the compression function over one 64-byte block.
void md5Transform(Md5Context& context, std::span<const std::uint8_t, 64> block);
// Pads the message and returns the 16 digest bytes; the context is spent afterwards.
std::array<std::uint8_t, 16> md5Final(Md5Context& context);

// 32 lower-case hex digits of the MD5 of the bytes.
std::string md5Hex(std::string_view bytes);
// The same for the UTF-8 bytes of a wide text, as a wide text.
std::wstring md5HexOfWide(const std::wstring& text);
// The same for a file's bytes; nothing when the file cannot be opened or read.
std::optional<std::string> md5HexOfFile(const std::string& path);
