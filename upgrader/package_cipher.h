// The ".kv" package format: a zip archive encrypted with Crypto++'s passphrase encryptor with
// MAC (AES, SHA-256 key derivation with an 8-byte salt and 2500 iterations, HMAC-SHA256 over
// the content). The engines decrypt it; the package tool encrypts it.
#pragma once

#include <string>

// Encrypts the file; false (logged, without the passphrase) when it fails.
[[nodiscard]] bool encryptPackageFile(const std::string& plainPath, const std::string& packagePath,
                                      const std::string& passphrase);

// Decrypts the file (without a signature block at its end) and checks its MAC; false
// (logged) when the passphrase is wrong, the MAC differs or a file fails. A partial output may
// remain; the caller deletes it.
[[nodiscard]] bool decryptPackageFile(const std::string& packagePath, const std::string& plainPath,
                                      const std::string& passphrase);
