/*
 * Reads, verifies and writes the signature block at the end of a package, and creates Ed25519
 * keys. readBlock finds the block and the length of the content it covers. signedText hashes that
 * many bytes with SHA-256 into the text that is signed. checkPackageSignature and signPackageFile
 * both build that same text, so signer and verifier must pass the same code and version. Keys and
 * signatures travel as hex text through bytesOfHex and hexOf.
 */
#include "upgrader/package_signature.h"

#include "platform/os/log.h"

#include <cryptopp/files.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/osrng.h>
#include <cryptopp/sha.h>
#include <cryptopp/xed25519.h>

#include <array>
#include <fstream>

namespace {

constexpr std::string_view kBlockMark = "KVSIGN01";
constexpr std::size_t kSignatureSize = CryptoPP::ed25519Signer::SIGNATURE_LENGTH;
constexpr std::size_t kKeySize = 32;
// The 64-byte Ed25519 signature plus the 8-byte mark must add up to the 72 bytes the header
// publishes.
static_assert(kSignatureSize + kBlockMark.size() == kSignatureBlockSize);

std::optional<std::string> bytesOfHex(std::string_view hex, std::size_t size)
{
    // Length and alphabet are checked first, so the decoder only ever sees exactly size*2 hex
    // digits. A 32-byte key needs 64 digits, in either case.
    if (hex.size() != size * 2 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos) {
        return std::nullopt;
    }
    std::string bytes;
    CryptoPP::StringSource(reinterpret_cast<const CryptoPP::byte*>(hex.data()), hex.size(), true,
                           new CryptoPP::HexDecoder(new CryptoPP::StringSink(bytes)));
    return bytes;
}

std::string hexOf(const CryptoPP::byte* bytes, std::size_t size)
{
    std::string hex;
    // The false argument makes the encoder write lower-case digits.
    CryptoPP::StringSource(bytes, size, true, new CryptoPP::HexEncoder(new CryptoPP::StringSink(hex), false));
    return hex;
}

const CryptoPP::byte* bytePointer(const std::string& bytes)
{
    return reinterpret_cast<const CryptoPP::byte*>(bytes.data());
}

// What is signed: the edition and version the package is for, and the digest of its bytes.
std::optional<std::string> signedText(const std::string& packagePath, std::uint64_t length,
                                      std::string_view code, std::string_view version)
{
    std::ifstream file(packagePath, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    CryptoPP::SHA256 hash;
    std::array<char, 65536> piece{};
    // Only the first length bytes are hashed, which leaves the signature block out. A file shorter
    // than length fails the read and yields nothing.
    std::uint64_t left = length;
    while (left > 0) {
        const auto wanted = static_cast<std::streamsize>(std::min<std::uint64_t>(left, piece.size()));
        if (!file.read(piece.data(), wanted)) {
            return std::nullopt;
        }
        hash.Update(reinterpret_cast<const CryptoPP::byte*>(piece.data()), static_cast<std::size_t>(wanted));
        left -= static_cast<std::uint64_t>(wanted);
    }
    std::array<CryptoPP::byte, CryptoPP::SHA256::DIGESTSIZE> digest{};
    hash.Final(digest.data());
    return "KV package signature 1\n" + std::string(code) + "\n" + std::string(version) + "\n" +
        hexOf(digest.data(), digest.size()) + "\n";
}

struct Block {
    std::uint64_t contentLength = 0;
    std::optional<std::string> signature;  // nothing: the package has no block
};

std::optional<Block> readBlock(const std::string& packagePath)
{
    // Opening at the end makes tellg return the file size.
    std::ifstream file(packagePath, std::ios::binary | std::ios::ate);
    if (!file) {
        return std::nullopt;
    }
    const auto size = static_cast<std::uint64_t>(file.tellg());
    Block block{size, std::nullopt};
    // A file shorter than 72 bytes cannot hold a block, so it counts as unsigned with its whole
    // size as content.
    if (size < kSignatureBlockSize) {
        return block;
    }
    std::string tail(kSignatureBlockSize, '\0');
    file.seekg(static_cast<std::streamoff>(size - kSignatureBlockSize));
    if (!file.read(tail.data(), static_cast<std::streamsize>(tail.size()))) {
        return std::nullopt;
    }
    // Only the mark in the last 8 bytes makes a block; otherwise those 72 bytes stay part of the
    // content.
    if (std::string_view(tail).substr(kSignatureSize) == kBlockMark) {
        block.contentLength = size - kSignatureBlockSize;
        block.signature = tail.substr(0, kSignatureSize);
    }
    return block;
}

}  // namespace

std::optional<std::uint64_t> packageContentLength(const std::string& packagePath)
{
    const auto block = readBlock(packagePath);
    return block ? std::optional(block->contentLength) : std::nullopt;
}

SignatureCheck checkPackageSignature(const std::string& packagePath, std::string_view code,
                                     std::string_view version, std::string_view publicKeyHex)
{
    // The key is checked before the file is read, so KeyUnusable is returned even when the file is
    // also unreadable.
    const auto key = bytesOfHex(publicKeyHex, kKeySize);
    if (!key) {
        return SignatureCheck::KeyUnusable;
    }
    const auto block = readBlock(packagePath);
    if (!block) {
        return SignatureCheck::Invalid;
    }
    if (!block->signature) {
        return SignatureCheck::Unsigned;
    }
    const auto text = signedText(packagePath, block->contentLength, code, version);
    if (!text) {
        return SignatureCheck::Invalid;
    }
    const CryptoPP::ed25519Verifier verifier(bytePointer(*key));
    const bool valid = verifier.VerifyMessage(bytePointer(*text), text->size(),
                                              bytePointer(*block->signature), block->signature->size());
    return valid ? SignatureCheck::Valid : SignatureCheck::Invalid;
}

bool signPackageFile(const std::string& packagePath, std::string_view code, std::string_view version,
                     std::string_view privateKeyHex)
{
    const auto key = bytesOfHex(privateKeyHex, kKeySize);
    const auto block = readBlock(packagePath);
    // An already signed package is refused, so a second block is never appended after the first.
    if (!key || !block || block->signature) {
        os::logLine("package signing: the key is unusable, or " + packagePath +
                    " is unreadable or signed already");
        return false;
    }
    const auto text = signedText(packagePath, block->contentLength, code, version);
    if (!text) {
        return false;
    }
    const CryptoPP::ed25519Signer signer(bytePointer(*key));
    CryptoPP::AutoSeededRandomPool random;
    std::string signature(kSignatureSize, '\0');
    signer.SignMessage(random, bytePointer(*text), text->size(),
                       reinterpret_cast<CryptoPP::byte*>(signature.data()));
    // Appending leaves the hashed content untouched, so readBlock on the result finds the block
    // and the same content length.
    std::ofstream file(packagePath, std::ios::binary | std::ios::app);
    file << signature << kBlockMark;
    // Closing first flushes the stream, so fail() also catches errors that only show up at the
    // final write.
    file.close();
    return !file.fail();
}

SigningKeys makeSigningKeys()
{
    CryptoPP::AutoSeededRandomPool random;
    const CryptoPP::ed25519Signer signer(random);
    // The cast exposes the 32-byte key buffers, the same form bytesOfHex produces for publicKeyOf
    // and signPackageFile.
    const auto& key = static_cast<const CryptoPP::ed25519PrivateKey&>(signer.GetPrivateKey());
    return {hexOf(key.GetPrivateKeyBytePtr(), kKeySize), hexOf(key.GetPublicKeyBytePtr(), kKeySize)};
}

std::optional<std::string> publicKeyOf(std::string_view privateKeyHex)
{
    const auto key = bytesOfHex(privateKeyHex, kKeySize);
    if (!key) {
        return std::nullopt;
    }
    const CryptoPP::ed25519Signer signer(bytePointer(*key));
    const auto& privateKey = static_cast<const CryptoPP::ed25519PrivateKey&>(signer.GetPrivateKey());
    return hexOf(privateKey.GetPublicKeyBytePtr(), kKeySize);
}
