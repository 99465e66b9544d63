// The sign-in pages' settings in the user-default store: interface language, server region,
// the remember box, and per region the remembered account and the protected password.
#pragma once

#include <string>

inline const std::string kLanguageKey = "Language";  // "Chinese" or "English"
inline const std::string kServerKey = "Server";      // a region key
inline const std::string kRememberKey = "remember";  // bool

// The account and password keys of a region ("AccountChina"/"PasswordChina", ...); empty
// names for a key that names no region.
struct RegionKeys {
    std::string account;
    std::string password;
};
RegionKeys regionKeys(const std::string& server);

// Empties the remembered password of every region.
void forgetRememberedPasswords();
