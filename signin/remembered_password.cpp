/*
 * Seals and opens the remembered password with AES-GCM under a per-user key file. protectPassword
 * reads the key, or makes a new one when the file is missing or not exactly 32 bytes, then seals a
 * fresh nonce and the text and returns nonce, ciphertext and tag as base64. unprotectPassword only
 * reads the key, never makes one, and returns nothing on any base64, length, key or tag failure.
 * Both sides feed kPurpose as additional authenticated data, so a text opens only when both use
 * the same purpose text.
 */
#include "signin/remembered_password.h"

#include <cryptopp/aes.h>
#include <cryptopp/filters.h>
#include <cryptopp/gcm.h>
#include <cryptopp/osrng.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <vector>

#include "platform/os/whole_file.h"
#include "platform/stage/base64.h"
#include "platform/stage/log.h"
#include "platform/stage/user_default.h"

namespace {

// A 32-byte key selects AES-256, the 12-byte nonce is the standard GCM size, and the tag is 16
// bytes.
constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kNonceBytes = 12;
constexpr int kTagBytes = 16;
// Bound into every sealed text, so a text sealed for another purpose with the same key does not open.
const std::string kPurpose = "KV_Keyplay remembered password v1";

using Key = std::array<CryptoPP::byte, kKeyBytes>;

std::optional<Key> readKey(const std::string& path)
{
    // O_NOFOLLOW refuses a symbolic link at the key path, and O_CLOEXEC keeps the descriptor from
    // passing to started processes.
    const int file = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (file < 0)
        return std::nullopt;
    Key key{};
    const ssize_t got = ::read(file, key.data(), key.size());
    char extra = 0;
    // The key counts only when the first read fills all 32 bytes and a second read finds end of
    // file, so a 31-byte or a 33-byte file gives nothing.
    const bool exact = got == static_cast<ssize_t>(key.size()) && ::read(file, &extra, 1) == 0;
    ::close(file);
    if (!exact)
        return std::nullopt;
    return key;
}

// Writes a new random key, readable by the user only; a crash leaves either the old key or the
// new one.
std::optional<Key> makeKey(const std::string& path)
{
    Key key{};
    CryptoPP::AutoSeededRandomPool random;
    random.GenerateBlock(key.data(), key.size());
    std::error_code ignored;
    // Errors in making the folder are ignored here; only the result of the write decides whether a
    // key is returned.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    const std::string_view bytes(reinterpret_cast<const char*>(key.data()), key.size());
    if (!os::writeFileAtomically(path, bytes, 0600))
        return std::nullopt;
    return key;
}

}  // namespace

std::string rememberKeyPath()
{
    return (std::filesystem::path(stage::UserDefault::getFilePath()).parent_path() / "remember.key").string();
}

std::string protectPassword(const std::string& wireForm)
{
    const std::string path = rememberKeyPath();
    std::optional<Key> key = readKey(path);
    // A missing or wrongly sized key file is replaced by a new random key, and texts sealed under
    // the old key then no longer open.
    if (!key)
        key = makeKey(path);
    if (!key) {
        stage::log("cannot keep the key of remembered passwords in %s", path.c_str());
        return {};
    }
    // A fresh random nonce is drawn for every sealing, because the same key seals every remembered
    // password.
    std::array<CryptoPP::byte, kNonceBytes> nonce{};
    CryptoPP::AutoSeededRandomPool random;
    random.GenerateBlock(nonce.data(), nonce.size());
    CryptoPP::GCM<CryptoPP::AES>::Encryption sealer;
    sealer.SetKeyWithIV(key->data(), key->size(), nonce.data(), nonce.size());
    // The output starts with the nonce; the filter appends the ciphertext and the 16-byte tag. The
    // false argument keeps the purpose text out of the output. A 32-character wire form gives
    // 12+32+16 = 60 bytes, which is 80 base64 characters.
    std::string sealed(reinterpret_cast<const char*>(nonce.data()), nonce.size());
    CryptoPP::AuthenticatedEncryptionFilter filter(sealer, new CryptoPP::StringSink(sealed), false,
                                                   kTagBytes);
    // The authenticated-data channel is finished before any message bytes go in, the order GCM
    // needs.
    filter.ChannelPut(CryptoPP::AAD_CHANNEL, reinterpret_cast<const CryptoPP::byte*>(kPurpose.data()),
                      kPurpose.size());
    filter.ChannelMessageEnd(CryptoPP::AAD_CHANNEL);
    filter.ChannelPut(CryptoPP::DEFAULT_CHANNEL, reinterpret_cast<const CryptoPP::byte*>(wireForm.data()),
                      wireForm.size());
    filter.ChannelMessageEnd(CryptoPP::DEFAULT_CHANNEL);
    return stage::base64Encode(
        std::span(reinterpret_cast<const std::uint8_t*>(sealed.data()), sealed.size()));
}

std::optional<std::string> unprotectPassword(const std::string& stored)
{
    const std::optional<std::vector<std::uint8_t>> sealed = stage::base64Decode(stored);
    // Anything shorter than nonce plus tag (28 bytes) cannot be a sealed text. A sealed empty text
    // is exactly 28 bytes.
    if (!sealed || sealed->size() < kNonceBytes + kTagBytes)
        return std::nullopt;
    const std::optional<Key> key = readKey(rememberKeyPath());
    if (!key)
        return std::nullopt;
    try {
        CryptoPP::GCM<CryptoPP::AES>::Decryption opener;
        // The first 12 bytes of the stored text are the nonce.
        opener.SetKeyWithIV(key->data(), key->size(), sealed->data(), kNonceBytes);
        std::string wireForm;
        CryptoPP::AuthenticatedDecryptionFilter filter(
            opener, new CryptoPP::StringSink(wireForm),
            CryptoPP::AuthenticatedDecryptionFilter::MAC_AT_END |
                CryptoPP::AuthenticatedDecryptionFilter::THROW_EXCEPTION,
            kTagBytes);
        filter.ChannelPut(CryptoPP::AAD_CHANNEL, reinterpret_cast<const CryptoPP::byte*>(kPurpose.data()),
                          kPurpose.size());
        filter.ChannelMessageEnd(CryptoPP::AAD_CHANNEL);
        // The ciphertext and the tag go in as one stream. MAC_AT_END makes the filter take the
        // last 16 bytes as the tag, and THROW_EXCEPTION turns a mismatch into an exception.
        filter.ChannelPut(CryptoPP::DEFAULT_CHANNEL, sealed->data() + kNonceBytes,
                          sealed->size() - kNonceBytes);
        filter.ChannelMessageEnd(CryptoPP::DEFAULT_CHANNEL);
        return wireForm;
    } catch (const CryptoPP::Exception&) {
        return std::nullopt;
    }
}
