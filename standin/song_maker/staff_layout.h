// Lays a score out as a .kova staff file: four bars a phrase, a treble staff for the right
// hand and a bass staff for the left, one column for every rhythmic position of the phrase,
// note heads at the notes' song times (microseconds) and pitches with the beams, flags, dots,
// rests and ties their notation needs, bar numbers counting from 1 as the MIDI file's bars do,
// and the closing bar line at the song's end.
#pragma once

#include <vector>

#include "standin/song_maker/score.h"
#include "standin/song_maker/kova_writer.h"

inline constexpr int kBarsPerPhrase = 4;

kovawriter::Bytes staffFileOfScore(const Score& score);
