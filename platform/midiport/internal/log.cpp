/*
 * Prints a line marked midiport to standard error, bounded by the view's length.
 */
#include "platform/midiport/internal/log.h"

#include <cstdio>

namespace midiport {

void logLine(std::string_view text)
{
    std::fprintf(stderr, "midiport: %.*s\n", static_cast<int>(text.size()), text.data());
}

}  // namespace midiport
