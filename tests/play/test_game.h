// A bare game on the common base for the play tests: it records the keyboard messages it is
// given and opens its fields to the test. Only virtual MIDI devices exist in the play tests.
#pragma once

#include "music/midi_file_reader.h"
#include "play/game_base.h"
#include "platform/stage/ref.h"
#include "standin/song_maker/midi_file_writer.h"

#include <cstdlib>
#include <memory>
#include <vector>

class TestGame : public GameBase {
public:
    static stage::RefPtr<TestGame> make()
    {
        auto game = stage::RefPtr<TestGame>::adopt(new TestGame());
        game->init();
        return game;
    }

    void onMidiMessage(MidiEvent message) override { received.push_back(std::move(message)); }
    void refreshButtons() override { }
    void gameOver() override { }
    void togglePlay() override { }
    void resetPlay() override { }

    // The song at its start with no latency, at its own speed.
    void loadSong(const MidiFileWriter& writer)
    {
        m_song = std::make_unique<MidiSong>(parseMidiFile(writer.bytes()));
        m_song->resetWithOffset(0);
        m_baseSpeed = m_currentSpeed = m_song->bpm();
    }

    using GameBase::m_accompanimentId;
    using GameBase::m_accompanimentPath;
    using GameBase::m_audioClock;
    using GameBase::m_audioStarted;
    using GameBase::m_clickTrackId;
    using GameBase::m_clickTrackPath;
    using GameBase::m_handMode;
    using GameBase::m_kova;
    using GameBase::m_metronome;
    using GameBase::m_midiIn;
    using GameBase::m_midiMode;
    using GameBase::m_midiOut;
    using GameBase::m_paused;
    using GameBase::m_playing;
    using GameBase::m_song;
    using GameBase::m_staffScore;
    using GameBase::m_voiceMode;
    using GameBase::openMidiDevices;

    std::vector<MidiEvent> received;
};
