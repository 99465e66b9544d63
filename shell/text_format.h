// printf-style formatting into a std::string, for the system's own format texts ("Book%d",
// "%s/book%d/%s.mid", addresses with numbers and tokens), which callers keep verbatim.
#pragma once

#include <string>

std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
