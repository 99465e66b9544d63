/*
 * Computes MD5 digests. md5Update collects input in the context's 64-byte buffer and compresses
 * each full block with md5Transform. md5Final pads the message, appends the bit length and reads
 * the state words out as bytes. Each wrapper starts a fresh context, feeds it, finishes it once
 * and hex-encodes the result with toHex.
 */
#include "shell/md5.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/os/text_encoding.h"

namespace {

constexpr std::array<std::uint32_t, 64> kSines = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
constexpr std::array<int, 16> kShifts = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};

// Shifts come only from kShifts, and none of them is 0 or 32.
constexpr std::uint32_t rotateLeft(std::uint32_t value, int bits)
{
    return (value << bits) | (value >> (32 - bits));
}

// The high nibble comes first, so 0x0F gives "0f".
std::string toHex(const std::array<std::uint8_t, 16>& digest)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(32);
    for (const std::uint8_t byte : digest) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    return hex;
}

}  // namespace

void md5Transform(Md5Context& context, std::span<const std::uint8_t, 64> block)
{
    // Bytes 01 02 03 04 give the word 0x04030201.
    std::array<std::uint32_t, 16> words{};
    for (std::size_t index = 0; index < words.size(); ++index) {
        words[index] = static_cast<std::uint32_t>(block[index * 4]) |
            static_cast<std::uint32_t>(block[index * 4 + 1]) << 8 |
            static_cast<std::uint32_t>(block[index * 4 + 2]) << 16 |
            static_cast<std::uint32_t>(block[index * 4 + 3]) << 24;
    }
    std::uint32_t a = context.state[0];
    std::uint32_t b = context.state[1];
    std::uint32_t c = context.state[2];
    std::uint32_t d = context.state[3];
    // Each step's round (step / 16) picks the mixing function and the word order. For step 17, in
    // round 1, the word is (5*17+1)%16 = 6 and the shift is kShifts[4 + 17%4] = 9.
    for (int step = 0; step < 64; ++step) {
        const int round = step / 16;
        std::uint32_t mixed = 0;
        int wordIndex = 0;
        switch (round) {
        case 0:
            mixed = (b & c) | (~b & d);
            wordIndex = step;
            break;
        case 1:
            mixed = (d & b) | (~d & c);
            wordIndex = (5 * step + 1) % 16;
            break;
        case 2:
            mixed = b ^ c ^ d;
            wordIndex = (3 * step + 5) % 16;
            break;
        default:
            mixed = c ^ (b | ~d);
            wordIndex = (7 * step) % 16;
            break;
        }
        const std::uint32_t sum =
            a + mixed + kSines[static_cast<std::size_t>(step)] + words[static_cast<std::size_t>(wordIndex)];
        a = d;
        d = c;
        c = b;
        b = b + rotateLeft(sum, kShifts[static_cast<std::size_t>(round * 4 + step % 4)]);
    }
    // Adding onto the old state chains each block to the ones before it.
    context.state[0] += a;
    context.state[1] += b;
    context.state[2] += c;
    context.state[3] += d;
}

void md5Update(Md5Context& context, const void* bytes, std::size_t length)
{
    const auto* input = static_cast<const std::uint8_t*>(bytes);
    // The bytes already waiting come from the count as it was before this call's length is added,
    // so the count is read first.
    std::size_t filled = static_cast<std::size_t>((context.bitCount / 8) % 64);
    context.bitCount += static_cast<std::uint64_t>(length) * 8;
    while (length > 0) {
        const std::size_t take = std::min(length, 64 - filled);
        std::memcpy(context.buffer.data() + filled, input, take);
        filled += take;
        input += take;
        length -= take;
        // A full buffer is compressed at once and refilled from its start; a partial one waits for
        // the next call or for md5Final.
        if (filled == 64) {
            md5Transform(context, context.buffer);
            filled = 0;
        }
    }
}

std::array<std::uint8_t, 16> md5Final(Md5Context& context)
{
    // The length is saved first because the padding goes through md5Update and raises the bit
    // count.
    const std::uint64_t bitCount = context.bitCount;
    const std::size_t filled = static_cast<std::size_t>((bitCount / 8) % 64);
    std::array<std::uint8_t, 72> padding{};
    padding[0] = 0x80;
    // Padding stops 8 bytes short of a block end. With 10 bytes waiting, 46 are added to reach 56;
    // with 60 waiting, 56 is already passed, so 60 are added to reach 120.
    const std::size_t padLength = filled < 56 ? 56 - filled : 120 - filled;
    md5Update(context, padding.data(), padLength);
    std::array<std::uint8_t, 8> length{};
    // The length goes low byte first, and these 8 bytes complete and flush the last block.
    for (std::size_t index = 0; index < length.size(); ++index) {
        length[index] = static_cast<std::uint8_t>(bitCount >> (8 * index));
    }
    md5Update(context, length.data(), length.size());
    std::array<std::uint8_t, 16> digest{};
    for (std::size_t index = 0; index < digest.size(); ++index) {
        digest[index] = static_cast<std::uint8_t>(context.state[index / 4] >> (8 * (index % 4)));
    }
    return digest;
}

std::string md5Hex(std::string_view bytes)
{
    Md5Context context;
    md5Update(context, bytes.data(), bytes.size());
    return toHex(md5Final(context));
}

std::wstring md5HexOfWide(const std::wstring& text)
{
    // The digest is taken over the UTF-8 bytes, then the ASCII hex is widened back.
    return os::utf8ToWide(md5Hex(os::wideToUtf8(text)));
}

std::optional<std::string> md5HexOfFile(const std::string& path)
{
    // The deleter closes the file on every return.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        return std::nullopt;
    }
    Md5Context context;
    std::vector<char> chunk(64 * 1024);
    std::size_t count = 0;
    // fread returns 0 both at end of file and on error, and ferror then tells the two apart.
    while ((count = std::fread(chunk.data(), 1, chunk.size(), file.get())) > 0) {
        md5Update(context, chunk.data(), count);
    }
    if (std::ferror(file.get()) != 0) {
        return std::nullopt;  // a folder, or a read error part way
    }
    return toHex(md5Final(context));
}
