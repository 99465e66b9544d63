// One line of the MIDI layer's log on standard error. The layer logs what it drops or falls
// back from, never on a path that runs once per message.
#pragma once

#include <string_view>

namespace midiport {

void logLine(std::string_view text);

}  // namespace midiport
