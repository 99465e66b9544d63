// The metronome's clicks: General MIDI percussion on channel 10 that follows the song's own beat
// grid (bar and beat clicks) and can count a bar in before the song moves. The game sends the
// clicks to the MIDI output with the song's due events.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "music/midi_event.h"
#include "music/midi_song.h"

// Counts one beat's microseconds and says when the next beat starts.
struct BeatCounter {
    enum Beat : int { None = 0, BarStart = 1, Other = 3 };

    std::int64_t acc = 0;     // microseconds since the current beat started
    std::int64_t period = 0;  // microseconds per beat
    int beatIndex = 0;        // number (from 0) of the next beat to fire within the bar
    int beatsPerBar = 0;
    bool first = true;  // fire on the next tick whatever acc is

    // Advances by `elapsed`: BarStart or Other when a beat starts in this step, else None.
    // At most one beat fires per step.
    int tick(std::int64_t elapsed);
};

class Metronome {
public:
    // `lead`: microseconds the clicks are sent ahead of the cursor (the audio latency x 1000).
    Metronome(std::int64_t lead, const MidiSong& song);

    // Once per frame with the frame's song-time step. `on`: the game plays and is not paused;
    // `countIn`: count a bar in before the song moves. While the count-in runs `elapsed` is set
    // to 0, and in the frame it ends to the time beyond it: the caller moves the song by what it
    // finds there. Answers this frame's click messages (usually none).
    std::vector<MidiEvent> update(std::int64_t& elapsed, const MidiSong& song, bool on, bool countIn);

    // Re-reads the time signature, tempo and beat phase at `lead` ahead of the cursor.
    void init(const MidiSong& song);
    // Both counters to the start of a bar, firing on the next tick; no count-in played.
    void reset();
    // The note-offs of all three click sounds.
    static std::vector<MidiEvent> stop();

    // State the staff game reads
    bool isRunning() const { return m_running; }  // following the song; false past its end
    bool isCountingIn() const { return m_countIn; }
    std::int64_t beatLength() const { return m_beatLength; }
    const BeatCounter& countInCounter() const { return *m_countInCounter; }
    const BeatCounter& clickCounter() const { return *m_clickCounter; }

private:
    std::optional<BeatCounter> m_countInCounter;  // count-in clicks, and clicks past the song's end
    std::optional<BeatCounter> m_clickCounter;    // clicks while the song plays
    std::int64_t m_countInElapsed = 0;
    std::int64_t m_beatLength = 0;  // one unit of the time signature's denominator
    std::int64_t m_countInLength = 0;
    std::int64_t m_lead = 0;
    bool m_wasOn = false;
    bool m_running = false;
    bool m_countIn = false;
    bool m_disabled = true;  // only while constructing
};
