// The MIDI layer's lines in the one log, marked as its own. The layer logs what it drops or
// falls back from, never on a path that runs once per message.
#pragma once

#include "platform/os/log.h"

#include <string>
#include <string_view>

namespace midiport {

inline void logLine(std::string_view text)
{
    os::logLine("midiport: " + std::string(text));
}

}  // namespace midiport
