/*
 * Checks the MD5 helpers against the RFC 1321 test suite and against Crypto++'s MD5 as a
 * reference. It covers md5Hex on whole strings, md5Update and md5Final fed in pieces, md5HexOfWide
 * on a wide string's UTF-8 bytes, and md5HexOfFile, which gives no value when a path cannot be
 * read.
 */
#include "shell/md5.h"

#include <gtest/gtest.h>

// Crypto++ keeps MD5 in its Weak namespace, which this macro makes available.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <crypto++/hex.h>
#include <crypto++/md5.h>

#include <filesystem>
#include <fstream>
#include <random>

#include <unistd.h>

namespace {

// The reference digest is Crypto++'s MD5, hex-encoded in lower case (the false argument) to match
// md5Hex.
std::string referenceMd5(const std::string& bytes)
{
    CryptoPP::Weak::MD5 hash;
    std::string digest(CryptoPP::Weak::MD5::DIGESTSIZE, '\0');
    hash.CalculateDigest(reinterpret_cast<CryptoPP::byte*>(digest.data()),
                         reinterpret_cast<const CryptoPP::byte*>(bytes.data()), bytes.size());
    std::string hex;
    CryptoPP::StringSource source(digest, true,
                                  new CryptoPP::HexEncoder(new CryptoPP::StringSink(hex), false));
    return hex;
}

}  // namespace

TEST(Md5, MatchesTheRfc1321TestSuite)
{
    const std::pair<const char*, const char*> suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : suite) {
        EXPECT_EQ(md5Hex(text), digest) << text;
    }
}

// Random lengths around the block and padding boundaries, fed in random chunks.
TEST(Md5, MatchesCryptoPlusPlusOnRandomInputsFedInPieces)
{
    // A fixed seed makes every failure repeatable.
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 300; ++round) {
        // Rounds 0 to 129 cover every length up to 129, crossing the 64-byte block size and the
        // 56-byte padding point twice. The remaining rounds take random lengths below 5000.
        const std::size_t length = round < 130 ? static_cast<std::size_t>(round) : random() % 5000;
        std::string bytes(length, '\0');
        for (char& value : bytes) {
            value = static_cast<char>(byte(random));
        }
        const std::string expected = referenceMd5(bytes);
        EXPECT_EQ(md5Hex(bytes), expected) << length;

        Md5Context context;
        for (std::size_t offset = 0; offset < length;) {
            // Chunks of 0 to 99 bytes, clipped at the end, so zero-length updates are fed too.
            const std::size_t chunk = std::min<std::size_t>(random() % 100, length - offset);
            md5Update(context, bytes.data() + offset, chunk);
            offset += chunk;
        }
        const std::array<std::uint8_t, 16> digest = md5Final(context);
        // 33 bytes hold the 32 hex digits plus the terminator snprintf writes.
        char hex[33] = {};
        for (std::size_t index = 0; index < digest.size(); ++index) {
            std::snprintf(hex + 2 * index, 3, "%02x", digest[index]);
        }
        EXPECT_EQ(hex, expected) << length;
    }
}

TEST(Md5HexOfWide, DigestsTheUtf8BytesAsThirtyTwoLowerCaseDigits)
{
    EXPECT_EQ(md5HexOfWide(L""), L"d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5HexOfWide(L"password"), L"5f933566e6a228758725650790720349");
    // "密码" (password) is digested as its six UTF-8 bytes.
    EXPECT_EQ(md5HexOfWide(L"\u5BC6\u7801"), L"a8105204604a0b11e916f3879aae3b0b");
}

TEST(Md5HexOfFile, DigestsTheFilesBytesAndReportsWhatCannotBeRead)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kv_md5_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::string bytes;
    for (int index = 0; index < 200000; ++index) {
        bytes += static_cast<char>(index * 7);
    }
    std::ofstream((folder / "package.kv").string(), std::ios::binary) << bytes;
    // The temporary ofstream creates an empty file and closes it at once.
    std::ofstream((folder / "empty.kv").string(), std::ios::binary);

    EXPECT_EQ(md5HexOfFile((folder / "package.kv").string()), referenceMd5(bytes));
    EXPECT_EQ(md5HexOfFile((folder / "empty.kv").string()), "d41d8cd98f00b204e9800998ecf8427e");
    // A missing file and a directory both give nullopt rather than a digest.
    EXPECT_EQ(md5HexOfFile((folder / "absent.kv").string()), std::nullopt);
    EXPECT_EQ(md5HexOfFile(folder.string()), std::nullopt);
    std::filesystem::remove_all(folder);
}
