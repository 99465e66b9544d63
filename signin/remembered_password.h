// The remembered password's stored form. The accepted wire form is sealed with AES-GCM under
// a random key of this user, kept in a file of mode 0600 beside the user defaults, and stored
// as base64 text; the clear form never reaches the store.
#pragma once

#include <optional>
#include <string>

// The text to store for wireForm; empty when no key could be read or made (nothing is kept then).
std::string protectPassword(const std::string& wireForm);
// The wire form sealed in stored; nothing when the text does not open (another key, a changed
// or cut text, or no text at all).
std::optional<std::string> unprotectPassword(const std::string& stored);
// The key file: "remember.key" beside the user-default file.
std::string rememberKeyPath();
