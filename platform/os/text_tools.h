// Small text jobs that several layers share: dropping blanks around a text, making a text
// safe to show inside an HTML page, and printf-style formatting into a string.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

namespace os {

// The text without the leading and trailing characters found in blanks.
std::string_view trimmed(std::string_view text, std::string_view blanks = " \t");
// The text without the trailing ones only.
std::string_view trimmedEnd(std::string_view text, std::string_view blanks = " \t");

// The text with &, <, >, " and ' replaced by their HTML character references.
std::string htmlEscaped(std::string_view text);

// printf-style formatting of `arguments` (not used up: the caller still ends them); empty when
// the format cannot be applied.
std::string formattedList(const char* format, va_list arguments);

}  // namespace os
