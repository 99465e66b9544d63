// The sound players the menus and games share: a file played once or looped through the
// engine's audio engine at full volume.
#pragma once

#include <string>

// Returns the engine's audio id (negative when the file cannot be played).
int playEffect(const std::string& path);
int playAudio(const std::string& path, bool loop);
