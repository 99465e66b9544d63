/*
 * Turns a parsed score into Standard MIDI File bytes: a conductor track with tempo, meter and an
 * end marker comes first, then one track per hand, and an accompaniment track only when that part
 * has notes.
 */
#include "standin/song_maker/song_midi.h"

#include <bit>

#include "standin/song_maker/midi_file_writer.h"

namespace {

void addPart(MidiTrackWriter& track, const std::vector<ScoreNote>& notes, std::uint8_t channel,
             std::uint8_t program, std::uint8_t velocity)
{
    track.programChange(0, program, channel);
    // Tied chains are merged first, so each chain sounds as a single note rather than restarting.
    for (const ScoreNote& note : soundingNotes(notes)) {
        track.note(note.tick, note.length, static_cast<std::uint8_t>(note.pitch), velocity, channel);
    }
}

}  // namespace

std::vector<std::uint8_t> midiFileOfScore(const Score& score)
{
    MidiFileWriter file(Score::kTicksPerQuarter);
    MidiTrackWriter& conductor = file.addTrack(score.title);
    conductor.tempo(0, score.microsPerQuarter());
    // The denominator is written as its power of two: meter 6/8 gives countr_zero(8) = 3.
    conductor.timeSignature(
        0, static_cast<std::uint8_t>(score.meterNumerator),
        static_cast<std::uint8_t>(std::countr_zero(static_cast<unsigned>(score.meterDenominator))));
    // The conductor track lasts the whole song, so the song ends with its last bar.
    conductor.text(score.endTick(), 0x06, "End");
    // Both hands use program 0, the right hand louder (96) than the left (84).
    addPart(file.addTrack("piano1R"), score.right, kRightChannel, 0, 96);
    addPart(file.addTrack("piano1L"), score.left, kLeftChannel, 0, 84);
    if (!score.accompaniment.empty()) {
        addPart(file.addTrack("accompaniment"), score.accompaniment, kAccompanimentChannel,
                static_cast<std::uint8_t>(score.accompanimentProgram), 60);
    }
    return file.bytes();
}
