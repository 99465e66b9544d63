// Text conversions shared by every program: UTF-8 (wire, files, labels) <-> wide texts
// (UTF-32 in std::wstring here) <-> the "ANSI" code page, which is UTF-8 on this platform,
// and UTF-8 <-> code page 936 (GBK) for the peers that speak it, through iconv.
// None of them fails: what cannot be converted is replaced, as documented per function.
#pragma once

#include <string>
#include <string_view>

namespace os {

// UTF-8 to wide. The input ends at its first zero byte. Each maximal ill-formed subsequence
// (stray continuation byte, truncated sequence, overlong form, surrogate, value above
// U+10FFFF) becomes one U+FFFD.
std::wstring utf8ToWide(std::string_view text);

// Bytes of the character at position (before the text's end), the steps utf8ToWide takes: 1 to
// 4 for a well-formed character, the maximal ill-formed subpart's length (at least 1) else.
std::size_t utf8CharacterLength(std::string_view text, std::size_t position);

// Wide to UTF-8. The input ends at its first zero character. A surrogate or a value above
// U+10FFFF becomes U+FFFD.
std::string wideToUtf8(std::wstring_view text);

// The "ANSI" code page is UTF-8 here: both directions return the text unchanged.
std::string ansiToUtf8(std::string_view text);
std::string utf8ToAnsi(std::string_view text);

// UTF-8 to code page 936. The whole input is converted (zero bytes included). Ill-formed
// UTF-8 and characters that code page 936 lacks each become one '?', as the code-page
// functions of the original platform substitute their default character.
std::string utf8ToCp936(std::string_view text);

// Code page 936 to UTF-8. The whole input is converted (zero bytes included). A byte that
// starts no valid character, and a lead byte cut off at the end, each become one U+FFFD.
std::string cp936ToUtf8(std::string_view text);

}  // namespace os
