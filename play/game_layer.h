// The falling-notes game: the song's notes fall in lanes towards a 49-key keyboard while the
// child plays them on a MIDI keyboard or on the screen's keys; every note is judged, combo bars
// fill, and the song ends on the result screen. Screen and controls in game_layer.cpp, song load
// and frame clock in game_layer_clock.cpp, key matching, lanes and effects in game_layer_notes.cpp.
#pragma once

#include "play/game_base.h"
#include "play/piano_note.h"
#include "play/staff_notes.h"
#include "platform/stage/event.h"
#include "platform/stage/ui_widget.h"
#include "shell/song_record.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace stage {
class Sprite;
namespace ui {
class Button;
class Text;
}  // namespace ui
}  // namespace stage

class GameLayer : public GameBase {
public:
    // The on-screen keyboard: MIDI notes 36 to 84, key i (from 1) named "PianoKey<i>".
    static constexpr int kLowestKey = 36;
    static constexpr int kHighestKey = 84;
    // Song time a note may be pressed before or after its start, whatever the speed.
    static constexpr std::int64_t kMatchWindow = 170000;

    // Null when the song or its staff file cannot be loaded: the message then shows over the
    // running scene (the list the child came from), which stays.
    static GameLayer* create(const SongRecord& song);
    bool init() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void update(float dt) override;

    void onMidiMessage(MidiEvent message) override;
    void refreshButtons() override;
    // Once: a second call (Escape and the song's end in one frame) does nothing.
    void gameOver() override;

    // Play state
    void togglePlay() override;
    void resetPlay() override;

    // Notes
    void createNotes();
    void moveNotes();

    // State the tests and the benchmarks read.
    struct NoteOrder {
        bool operator()(const stage::RefPtr<PianoNote>& a, const stage::RefPtr<PianoNote>& b) const
        {
            return PianoNote::notePrecedes(a.get(), b.get());
        }
    };
    using NoteSet = std::set<stage::RefPtr<PianoNote>, NoteOrder>;
    const NoteSet& waitingNotes() const { return m_waiting; }
    const NoteSet& heldNotes() const { return m_held; }
    const std::vector<stage::Sprite*>& barLines() const { return m_barLines; }
    const ScoreRecord& result() const { return m_trackScores.front(); }
    float laneScale() const { return m_laneScale; }  // pixels per microsecond of song time
    double audioClock() const { return m_audioClock; }

private:
    explicit GameLayer(const SongRecord& song)
        : GameBase(song)
    {
    }

    // The hit effects' order in the note field: over the notes (0) and the bar lines (9).
    static constexpr int kEffectsOrder = 10;

    // Screen (game_layer.cpp)
    void findWidgets(stage::Node* root);
    void initAnimations();
    std::vector<ButtonRow> buttonRows();
    void restart();
    void playSoundKeyAnimation();

    // Song (game_layer_clock.cpp): an empty text when the song is ready, else why not.
    std::string loadSong(int& failureCode);
    void collectStaffNotes();

    // Notes (game_layer_notes.cpp)
    void addNote(int pitch, PianoNote::Hand hand, int finger, std::int64_t tempo, std::int64_t start,
                 std::int64_t end);
    void createBarLines();
    void autoPlayNote(PianoNote& note);
    void showNoteClick(PianoNote& note);
    void freeParticle(PianoNote& note);
    void addResult(scoring::Kind kind);
    void removeNote(NoteSet::iterator note);

    // Widgets of the layout (owned by the scene graph).
    stage::Node* m_panelNote = nullptr;
    stage::Node* m_lineBlink = nullptr;
    stage::Node* m_startAnimation = nullptr;
    stage::ui::Widget* m_restartButton = nullptr;
    stage::ui::Widget* m_fingersButton = nullptr;
    stage::ui::Button* m_muteButton = nullptr;
    stage::Node* m_muteSprite = nullptr;
    stage::ui::Text* m_scoreText = nullptr;
    std::vector<stage::Node*> m_particleNodes;

    // Notes: the waiting and held sets hold their notes, so a held note outlives its sprite's
    // place on the screen until its key is released.
    NoteSet m_waiting;
    NoteSet m_held;
    std::vector<stage::Sprite*> m_barLines;  // children of the note field, one per bar start
    float m_laneScale = 0;
    std::vector<StaffNote> m_bassStaff;
    std::vector<StaffNote> m_trebleStaff;
};
