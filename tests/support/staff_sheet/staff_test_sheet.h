// A stand-in for the staff glyph sheets: every frame name the staff drawing uses, each an
// outlined box of a known size on one texture in memory, and the four digit textures. Tests
// check positions and scales against these sizes; benchmarks and shots draw with them until
// the art's sheets are installed.
#pragma once

#include "platform/stage/geometry.h"

#include <map>
#include <string>

namespace staffsheet {

// Frame name -> size in pixels.
const std::map<std::string, stage::Size>& frameSizes();

// Adds the frames to the sprite-frame cache and the digit textures to the texture cache under
// their file names (replacing frames of those names). Main thread; safe to call again.
void install();

}  // namespace staffsheet
