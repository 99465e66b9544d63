// The ALSA sequencer back end's rule for which ports a player sees, kept apart so it can be
// tested on a machine without a sequencer.
#pragma once

#include <string_view>

namespace midiport {

// The kernel's loop-back ports ("Midi Through") are not instruments: they are hidden, so
// device 0 is a real keyboard when one is plugged in.
bool isHiddenAlsaPort(std::string_view portName);

}  // namespace midiport
