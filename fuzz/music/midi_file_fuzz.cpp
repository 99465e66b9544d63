// Feeds arbitrary bytes to the Standard MIDI File reader, then plays whatever song it accepts:
// a MidiError is a fine answer, a crash, a hang or a runaway allocation is not.
#include <cstddef>
#include <cstdint>
#include <span>

#include "music/midi_error.h"
#include "music/midi_file_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MidiSong song;
    try {
        song = parseMidiFile(std::span<const std::uint8_t>(data, size));
    } catch (const MidiError&) {
        return 0;
    }
    song.resetWithOffset(150000);
    song.setLoop(0, song.end());
    const std::int64_t frame = 16667;
    for (int i = 0; i < 64; ++i) {
        (void)song.eventsUntil(frame * i, Looping::On);
        (void)song.loopPosition(frame);
    }
    (void)song.seek(song.end() / 2);
    (void)song.beatAt();
    (void)song.timeSignatureAt();
    const BarBeat at = song.beatAt(song.end() / 3);
    (void)song.beatStartTime(at.bar, at.beat);
    song.rewind();
    (void)song.eventsUntil(frame, Looping::Off);
    return 0;
}
