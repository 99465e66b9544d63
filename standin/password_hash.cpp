/*
 * Hashes and checks passwords with PBKDF2-HMAC-SHA256 from OpenSSL. hashPassword draws a fresh
 * 16-byte salt and stores the salt and the 32-byte hash as lowercase hex, together with the
 * iteration count. isPasswordMatch decodes that record, derives again with the stored salt and
 * count, and compares the two results.
 */
#include "standin/password_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;

std::string toHex(const unsigned char* bytes, std::size_t length)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 0x0f]);
    }
    return text;
}

// Accepts only even-length lowercase hex, the form toHex writes, so an uppercase digit makes the
// record unreadable.
std::optional<std::vector<unsigned char>> fromHex(std::string_view text)
{
    if (text.size() % 2 != 0) {
        return std::nullopt;
    }
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    std::vector<unsigned char> bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<unsigned char>(high * 16 + low));
    }
    return bytes;
}

// Throws instead of returning a partly filled hash when OpenSSL reports a failure.
std::array<unsigned char, kHashBytes> derive(std::string_view wireForm,
                                             const std::vector<unsigned char>& salt, int iterations)
{
    std::array<unsigned char, kHashBytes> out{};
    if (PKCS5_PBKDF2_HMAC(wireForm.data(), static_cast<int>(wireForm.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(out.size()), out.data()) != 1) {
        throw std::runtime_error("PBKDF2 failed");
    }
    return out;
}

}  // namespace

PasswordHash hashPassword(std::string_view wireForm, int iterations)
{
    // A random salt per call means hashing the same password twice gives different records, and
    // both still match.
    std::vector<unsigned char> salt(kSaltBytes);
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) {
        throw std::runtime_error("no random bytes for a salt");
    }
    const auto hash = derive(wireForm, salt, iterations);
    return {toHex(salt.data(), salt.size()), toHex(hash.data(), hash.size()), iterations};
}

bool isPasswordMatch(const PasswordHash& stored, std::string_view wireForm)
{
    const auto salt = fromHex(stored.saltHex);
    const auto expected = fromHex(stored.hashHex);
    // A record with bad hex, a hash of the wrong length or an iteration count below 1 never
    // matches, and derive is not run for it.
    if (!salt || !expected || expected->size() != kHashBytes || stored.iterations < 1) {
        return false;
    }
    const auto actual = derive(wireForm, *salt, stored.iterations);
    // CRYPTO_memcmp takes the same time wherever the bytes differ.
    return CRYPTO_memcmp(actual.data(), expected->data(), kHashBytes) == 0;
}
