// Small text jobs that several layers share: dropping blanks around a text, and making a
// text safe to show inside an HTML page.
#pragma once

#include <string>
#include <string_view>

namespace os {

// The text without the leading and trailing characters found in blanks.
std::string_view trimmed(std::string_view text, std::string_view blanks = " \t");

// The text with &, <, >, " and ' replaced by their HTML character references.
std::string htmlEscaped(std::string_view text);

}  // namespace os
