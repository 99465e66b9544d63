// The four recordings of a demo song, rendered with the built-in synthesizer and encoded by
// lame: NAME.mp3 (every part at the score's tempo), NAMEslow.mp3 (the same at 60 beats a
// minute, the games' slow speed), NAMEt.mp3 and NAMEslowt.mp3 (the click track at both speeds:
// a triangle on the first beat of a bar, a side stick on the others).
#pragma once

#include <filesystem>
#include <string>

#include "standin/song_maker/score.h"

inline constexpr int kSlowBpm = 60;

// Throws std::runtime_error when the soundfont is missing or lame fails.
void writeRecordings(const Score& score, const std::filesystem::path& folder, const std::string& name);
