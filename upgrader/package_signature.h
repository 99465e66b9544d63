// The publisher's signature of a ".kv" package. The MAC inside a package only proves that its
// maker knew the package passphrase, which every install can compute; the signature proves
// that the holder of the publisher's private key made it, for this edition and version. It is
// an Ed25519 signature over a text naming the package code, the version and the SHA-256 of
// the package's bytes, appended to the package as a block of 72 bytes (the signature, then
// "KVSIGN01"). Keys travel as hexadecimal text: 32 bytes each.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::size_t kSignatureBlockSize = 72;

// The length of the package without its signature block (the whole file when it has none);
// nothing when the file cannot be read.
[[nodiscard]] std::optional<std::uint64_t> packageContentLength(const std::string& packagePath);

enum class SignatureCheck {
    Valid,
    Unsigned,    // no signature block
    Invalid,     // a block whose signature the key does not confirm, or an unreadable file
    KeyUnusable  // the public key is no 64-digit hexadecimal text
};
[[nodiscard]] SignatureCheck checkPackageSignature(const std::string& packagePath, std::string_view code,
                                                   std::string_view version, std::string_view publicKeyHex);

// Appends the signature block to an unsigned package; false (logged, without the key) when
// the key is unusable, the package is already signed or the file fails.
[[nodiscard]] bool signPackageFile(const std::string& packagePath, std::string_view code,
                                   std::string_view version, std::string_view privateKeyHex);

struct SigningKeys {
    std::string privateKeyHex;
    std::string publicKeyHex;
};
// A new key pair from the system's random source.
SigningKeys makeSigningKeys();
// The public key of a private key; nothing when the private key is unusable.
std::optional<std::string> publicKeyOf(std::string_view privateKeyHex);
