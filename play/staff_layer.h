// The staff game: the song scrolls as a grand staff in two rows with a cursor and a bouncing ball
// over an 88-key keyboard, and every note played gets a correct or wrong mark. Screen and
// controls in staff_layer.cpp, song load, clock, cursor and rows in staff_layer_clock.cpp, key
// matching and marks in staff_layer_marks.cpp.
#pragma once

#include "play/game_base.h"
#include "play/staff_notes.h"

#include <bit>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace stage {
class Sprite;
}

class StaffLayer : public GameBase {
public:
    static constexpr int kLowestKey = 21;
    static constexpr int kHighestKey = 108;
    static constexpr std::int64_t kMatchWindow = 170000;
    // Where the top row's phrase stands in the channel panel; the bottom row is 350 lower.
    static constexpr float kRowX = 35;
    static constexpr float kTopRowY = 500;
    static constexpr float kRowGap = 350;

    // Null when the song or its staff cannot be played (fewer than two phrases, or a first phrase
    // without two rhythmic positions): the coded message shows over the running scene.
    static StaffLayer* create(const SongRecord& song);
    bool init() override;
    void onExit() override;
    void update(float dt) override;

    void onMidiMessage(MidiEvent message) override;
    void refreshButtons() override;
    void gameOver() override;

    // Play state (staff_layer_clock.cpp)
    void resetPlay() override;
    // The song again from its start, half a second after the button, with the normal recordings.
    void restart();
    void refillPending();

    // Rows and cursor
    void stepForward(int from, int to);
    void stepBack(int from, int to);
    int rowOfBar(int bar) const;  // 0 top, 1 bottom, 2 neither
    StaffPianoPhrase* phraseOfBar(int bar) const;
    void moveCursor(float time);
    void bounceBall();

    // Marks (staff_layer_marks.cpp)
    void scanNotes();
    // Where a note head's correct mark goes in its phrase.
    static stage::Vec2 markPosition(const StaffKV::Cell& head, Kova::RootList staff);

    // State the tests read.
    int currentBar() const { return m_currentBar; }
    int barCount() const { return m_barCount; }
    const StaffPianoPhrase* topPhrase() const { return m_topPhrase; }
    const StaffPianoPhrase* bottomPhrase() const { return m_bottomPhrase; }
    const stage::Sprite* cursor() const { return m_cursor; }
    const stage::Sprite* ball() const { return m_ball; }
    const std::vector<stage::Sprite*>& correctMarks() const { return m_correctMarks; }
    const NoteMap& pendingNotes() const { return m_pending; }
    const NoteMap& staffNotes() const { return m_staffNotes; }
    std::size_t heldCount() const { return m_held.size(); }
    const ScoreRecord& result() const { return m_trackScores.front(); }
    const StaffScore& staffScore() const { return *m_staffScore; }
    std::int64_t beatLength() const { return m_beatLength; }

private:
    explicit StaffLayer(const SongRecord& song)
        : GameBase(song)
    {
    }

    // A pressed long note, or a tie continuation waiting for its mark. The sets hold one record
    // for each pitch, start and flag byte (the note's one-byte field, NoteInfo::channel): a
    // record pressed again adds nothing, so one release takes the note out for good.
    struct HeldNote {
        int pitch = 0;
        std::int64_t start = 0;
        std::uint8_t flag = 0;
        std::int64_t end = 0;
        stage::Vec2 markPosition;
        bool operator<(const HeldNote& other) const
        {
            if (pitch != other.pitch)
                return static_cast<std::uint32_t>(pitch) < static_cast<std::uint32_t>(other.pitch);
            if (start != other.start)
                return start < other.start;
            return flag < other.flag;
        }
    };

    // Screen (staff_layer.cpp)
    void findWidgets(stage::Node* root);
    std::vector<ButtonRow> buttonRows();
    void onLoopTouch();
    void stepBars(int step);

    // Song (staff_layer_clock.cpp)
    std::string loadSong(int& failureCode);
    void collectStaffNotes();
    void buildStaff();
    void resetRows();
    void showRows();
    void placeCursorAtRowStarts();
    void setRow(int row, StaffPianoPhrase* phrase);
    std::size_t phraseIndex(const StaffPianoPhrase* phrase) const;
    StaffPianoPhrase* phraseAfter(int row) const;
    StaffPianoPhrase* phraseBefore(const StaffPianoPhrase* phrase) const;

    // A staff note carries its mark's place in its two play-state words.
    static void storeMark(NoteInfo& note, stage::Vec2 mark)
    {
        note.playState1 = std::bit_cast<std::int32_t>(mark.x);
        note.playState2 = std::bit_cast<std::int32_t>(mark.y);
    }
    static stage::Vec2 markOf(const NoteInfo& note)
    {
        return {std::bit_cast<float>(note.playState1), std::bit_cast<float>(note.playState2)};
    }

    // Marks (staff_layer_marks.cpp)
    void press(int pitch, int velocity);
    void release(int pitch);
    enum class Mark { Correct, Wrong };
    void showMark(int pitch, std::int64_t time, Mark mark, stage::Vec2 position);
    void addResult(scoring::Kind kind);

    // Widgets of the layout (owned by the scene graph).
    stage::Node* m_panelChannel = nullptr;

    // Rows
    int m_barCount = 0;
    int m_currentBar = 0;
    std::int64_t m_beatLength = 0;
    bool m_loopCopy = false;
    std::vector<int> m_topBars;
    std::vector<int> m_bottomBars;
    std::vector<PhraseSlot> m_topSlots;
    std::vector<PhraseSlot> m_bottomSlots;
    StaffPianoPhrase* m_shownTop = nullptr;  // all phrases are the staff score's and the panel's
    StaffPianoPhrase* m_shownBottom = nullptr;
    StaffPianoPhrase* m_topPhrase = nullptr;
    StaffPianoPhrase* m_bottomPhrase = nullptr;
    stage::Sprite* m_rowMarkers[2] = {nullptr, nullptr};
    stage::Sprite* m_cursor = nullptr;
    stage::Sprite* m_ball = nullptr;

    // Notes
    NoteMap m_staffNotes;
    NoteMap m_pending;
    NoteMap m_tieSet;
    std::set<HeldNote> m_held;
    std::set<HeldNote> m_tieHold;
    std::vector<stage::Sprite*> m_correctMarks;
};
