/*
 * Plain string helpers. The trimming functions return views into the caller's text, valid only as
 * long as that text; escaping and formatting build new strings.
 */
#include "platform/os/text_tools.h"

#include <cstdio>

namespace os {

std::string_view trimmed(std::string_view text, std::string_view blanks)
{
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return trimmedEnd(text.substr(first), blanks);
}

std::string_view trimmedEnd(std::string_view text, std::string_view blanks)
{
    // With only blanks, find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is
    // empty.
    return text.substr(0, text.find_last_not_of(blanks) + 1);
}

std::string htmlEscaped(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string formattedList(const char* format, va_list arguments)
{
    va_list measuring;
    va_copy(measuring, arguments);
    // The first pass, with a null buffer, only measures. A va_list can be walked once, so each
    // pass uses its own copy and the caller's list stays untouched.
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    std::string text;
    if (length > 0) {
        va_list writing;
        va_copy(writing, arguments);
        // One extra byte holds the terminator vsnprintf always writes; pop_back drops it again. A
        // length of 0 or an error leaves the text empty.
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, writing);
        va_end(writing);
        text.pop_back();
    }
    return text;
}

}  // namespace os
