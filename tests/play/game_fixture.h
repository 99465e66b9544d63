// The games' screen tests: the installed resources, a virtual MIDI keyboard and sound module as
// devices 0, the demo songs as the menus hand them over, and a scripted player that presses and
// releases the keys of given notes on the manual clock.
#pragma once

#include "music/midi_file_reader.h"
#include "music/note_map.h"
#include "play/game_base.h"
#include "play/game_over_layer.h"
#include "platform/midiport/virtual_device.h"
#include "platform/stage/director.h"
#include "platform/stage/scene.h"
#include "shell/song_record.h"
#include "tests/support/screen_fixture/screen_test.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

inline SongRecord demoSong(const std::string& name)
{
    const std::string folder = std::string(KV_STANDIN_SONGS) + "/";
    SongRecord song;
    song.songName = name;
    song.midName = name + ".mid";
    song.midiPath = folder + name + ".mid";
    song.kovaPath = folder + name + ".kova";
    song.mp3Path = folder + name + ".mp3";
    song.tPath = folder + name + "t.mp3";
    song.slowPath = folder + name + "slow.mp3";
    song.slowTPath = folder + name + "slowt.mp3";
    song.hand = "All";
    return song;
}

// Presses every note's key when the game's song time reaches the note's start plus lateness
// and lets it go at its end plus lateness. The game judges a message in the frame after it is
// queued, at that frame's song time: so each key goes down in the frame whose time first
// passes its moment, never early.
class ScriptedPlayer {
public:
    ScriptedPlayer(midiport::VirtualInput& keyboard, std::vector<NoteInfo> notes, std::int64_t lateness)
        : keyboard_(keyboard)
        , lateness_(lateness)
    {
        for (const NoteInfo& note : notes) {
            moments_.push_back({note.startUs + lateness_, true, note.pitch});
            moments_.push_back({note.endUs + lateness_ - 1, false, note.pitch});
        }
        std::stable_sort(moments_.begin(), moments_.end(),
                         [](const Moment& a, const Moment& b) { return a.time < b.time; });
    }

    // Queues what falls due up to the song time the next frame will judge at.
    void beforeFrame(std::int64_t nextNow)
    {
        bool sent = false;
        while (next_ < moments_.size() && moments_[next_].time <= nextNow) {
            const Moment& moment = moments_[next_++];
            keyboard_.inject({static_cast<std::uint8_t>(moment.press ? 0x90 : 0x80),
                              static_cast<std::uint8_t>(moment.pitch),
                              static_cast<std::uint8_t>(moment.press ? 90 : 0)},
                             0);
            sent = true;
        }
        if (sent)
            keyboard_.flush();
    }

private:
    struct Moment {
        std::int64_t time;
        bool press;
        int pitch;
    };
    midiport::VirtualInput& keyboard_;
    std::int64_t lateness_;
    std::vector<Moment> moments_;
    std::size_t next_ = 0;
};

class GameScreenTest : public ScreenTest {
protected:
    // The games go before the devices they hold.
    ~GameScreenTest() override { driver.runScene(stage::Scene::create()); }

    // Puts the game into a new running scene; false when it could not be made.
    bool show(stage::Layer* game)
    {
        if (!game)
            return false;
        stage::Scene* scene = stage::Scene::create();
        scene->addChild(game);
        driver.runScene(scene);
        return true;
    }

    // Makes the game (the one before goes first, with its devices), shows it, and starts the
    // song after beforePlay; the first frame gives the clock its first value.
    template <class Game>
    Game* startGame(const SongRecord& song, const std::function<void()>& beforePlay = {})
    {
        driver.runScene(stage::Scene::create());
        Game* game = Game::create(song);
        if (!show(game))
            return nullptr;
        if (beforePlay)
            beforePlay();
        driver.pressKey(stage::EventKeyboard::KeyCode::KEY_ENTER);
        driver.advanceFrames(1);
        return game;
    }

    // The song time the game's next frame judges at.
    static std::int64_t nextNow(const GameBase& game)
    {
        const float dt = 1.0f / 60;
        return game.now() +
            static_cast<std::int64_t>(static_cast<float>(game.currentSpeed()) * (dt * 1000000.0f) /
                                      static_cast<float>(game.song()->bpm()));
    }

    // The result screen once the scene shows it.
    const GVSIngleGameOverLayer* resultScreen() const
    {
        for (stage::Node* child : driver.getRunningScene()->getChildren()) {
            if (const auto* result = dynamic_cast<const GVSIngleGameOverLayer*>(child))
                return result;
        }
        return nullptr;
    }

    // The notes a player of both hands plays: the MIDI file's hand tracks.
    static std::vector<NoteInfo> handNotes(const SongRecord& song)
    {
        const MidiSong midi = loadMidiFile(song.midiPath);
        std::vector<NoteInfo> notes;
        for (const char* track : {"piano1L", "piano1R"}) {
            for (const NoteInfo& note : midi.notesOfTrack(track))
                notes.push_back(note);
        }
        return notes;
    }

    // Frames of 1/60 s until done() holds or the limit of frames passes; false then.
    bool framesUntil(const std::function<bool()>& done, int limit,
                     const std::function<void()>& beforeEach = {})
    {
        for (int frame = 0; frame < limit; ++frame) {
            if (done())
                return true;
            if (beforeEach)
                beforeEach();
            driver.advanceFrames(1);
        }
        return done();
    }

    // Frames until the song, once past its middle, stands before it again: a looping song's new
    // start. False when that does not come within the limit of frames.
    bool framesUntilTheSongStartsAgain(const GameBase& game, int limit)
    {
        const std::int64_t end = game.song()->end();
        std::int64_t latest = 0;
        return framesUntil(
            [&] {
                const bool restarted = latest > end / 2 && game.now() < end / 2;
                latest = std::max(latest, game.now());
                return restarted;
            },
            limit);
    }

    midiport::VirtualOutput output{"Test Module"};
    midiport::VirtualInput keyboard{"Test Keyboard"};
};
