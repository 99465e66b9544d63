// The Standard MIDI File of a score: a conductor track (title, tempo, meter), the hands in
// tracks "piano1R" (channel 1) and "piano1L" (channel 2) on a piano, and the accompaniment in
// its own track on channel 3 with the score's program.
#pragma once

#include <cstdint>
#include <vector>

#include "standin/song_maker/score.h"

inline constexpr std::uint8_t kRightChannel = 0;
inline constexpr std::uint8_t kLeftChannel = 1;
inline constexpr std::uint8_t kAccompanimentChannel = 2;

std::vector<std::uint8_t> midiFileOfScore(const Score& score);
