// The contact sheet: every screen rendered headless, one PNG a screen and language, so anyone
// can look at all of them after a change. A shot is a test that builds its screen on the
// manual clock (stage::TestDriver) and calls shots::take(name); with KV_SHOTS_DIR set the frame
// is written to $KV_SHOTS_DIR/<name>.png. scripts/shots builds and runs them all.
#pragma once

#include <string>
#include <vector>

#include "shell/song_record.h"

namespace shots {

// Resources as the installed game finds them: the build tree is the resource root and "res/"
// and "passport/" are searched, so layouts and code may name pictures either way.
void useBuildResources();

// A demo song of the stand-in content as the menus hand it over (both hands, every recording).
SongRecord demoSong(const std::string& name, const std::string& title);

// Renders the running scene at the design size and writes it when KV_SHOTS_DIR is set (name
// may hold "/" for a subfolder). Returns the picture names drawn as placeholder boxes.
std::vector<std::string> take(const std::string& name);

}  // namespace shots
