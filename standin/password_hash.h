// Salted slow hashes of passwords (PBKDF2-HMAC-SHA256 through OpenSSL). The stand-in keeps
// only these; what it hashes is the password's wire form, the text the login request sends.
#pragma once

#include <string>
#include <string_view>

struct PasswordHash {
    std::string saltHex;  // 16 random bytes
    std::string hashHex;  // 32 bytes of PBKDF2 output
    int iterations = 0;
};

// A fresh random salt each call. Fails (throws std::runtime_error) only when OpenSSL does.
PasswordHash hashPassword(std::string_view wireForm, int iterations);

// Compares in constant time; false for a malformed stored hash.
bool isPasswordMatch(const PasswordHash& stored, std::string_view wireForm);
