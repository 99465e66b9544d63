/*
 * Looks up request headers by name, ignoring letter case, and returns the first match in arrival
 * order.
 */
#include "filehost/request.h"

#include <algorithm>
#include <cctype>

std::optional<std::string_view> Request::header(std::string_view name) const
{
    const auto isSameName = [name](const auto& field) {
        // ranges::equal also compares lengths, so a name that is only a prefix never matches.
        return std::ranges::equal(field.first, name, [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
    };
    const auto found = std::ranges::find_if(headers, isSameName);
    if (found == headers.end()) {
        return std::nullopt;
    }
    return found->second;
}
