// The common core of the two games: the song and its note sets, the MIDI devices, the song
// clock's speeds, the mp3 accompaniment of audio mode and the MIDI playback of MIDI mode, the
// per-track play results and the judging helpers. The games load the song, build their screens
// and run the frame clock; each frame they send the song's due events, drain the MIDI input and
// judge key presses through this class. Everything it holds belongs to the game and goes with it.
#pragma once

#include "music/kova_reader.h"
#include "music/metronome.h"
#include "music/midi_event.h"
#include "music/midi_input.h"
#include "music/midi_output.h"
#include "music/midi_song.h"
#include "music/note_map.h"
#include "music/staff_score.h"
#include "platform/stage/layer.h"
#include "platform/stage/ui_widget.h"
#include "play/score_rules.h"
#include "shell/score_record.h"
#include "shell/song_record.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace stage {
class Ref;
class Sprite;
namespace ui {
class Text;
}
}  // namespace stage

// Release messages of sounding notes and pedals, each kept once.
struct ReleaseOrder {
    bool operator()(const MidiEvent& a, const MidiEvent& b) const
    {
        if (a.m_status != b.m_status)
            return a.m_status < b.m_status;
        if (a.m_data1 != b.m_data1)
            return a.m_data1 < b.m_data1;
        return a.m_data2 < b.m_data2;
    }
};
using ReleaseSet = std::set<MidiEvent, ReleaseOrder>;

class GameBase : public stage::Layer {
public:
    using Phase = stage::ui::Widget::TouchEventType;

    // Which tracks sound in MIDI mode.
    enum class VoiceMode : int { AllButPlayTracks = 0, OnlyPlayTracks = 1, All = 2 };
    // Which hands the player plays; the others are played automatically.
    enum class HandMode : int { Left = 0, Right = 1, Neither = 2, Both = 3 };
    // Message codes (shown with KVPDialogBoard code -1) of a song that cannot be played; a MIDI
    // file that cannot be read shows 3100 plus its MidiError code.
    static constexpr int kMidiFileFailure = 3100;
    static constexpr int kStaffFileMissing = 3200;
    static constexpr int kStaffRefused = 3201;

    ~GameBase() override;

    // One message from the MIDI keyboard (or an on-screen key).
    virtual void onMidiMessage(MidiEvent message) = 0;
    // Brings the buttons and pictures in line with the mode fields: those of both games here, the
    // game's own in its override.
    virtual void refreshButtons();
    // Ends the game and shows the result screen.
    virtual void gameOver() = 0;

    // ---- Play state (game_base_song.cpp)
    // First call starts the song; later calls pause and resume. Sounding notes are released, and
    // the pause board shows exactly while the song stands paused.
    virtual void togglePlay();
    // Back to the start of the song, paused: sounding notes released, the recordings prepared
    // again, the clocks, the song's cursor, the track records and the combo at their start.
    virtual void resetPlay();
    // The recordings of audio mode (the normal pair, or the slow pair at speed 60) and the speed
    // with them; the song back at its start, not started.
    void applySpeedChoice();
    // MIDI mode and audio mode trade places: the loop off, the song back at its start at its own
    // speed, and the controls of the mode in force shown.
    void toggleSoundMode();
    // The controls that work only in the mode in force show, the others hide; at set-up too, so
    // the first screen shows what a mode switch there and back would.
    void showSoundModeControls();

    // Accompaniment of audio mode: both recordings prepared silent, paused at their start;
    // resuming continues from the frame clock plus t seconds and is heard a second later.
    void startAccompaniment();
    void resumeAccompaniment(float t);

    // MIDI playback: moves the song by `elapsed` microseconds of song time and sends what became
    // due (MIDI mode, playing, not paused; the player's hands are held back).
    void playDueEvents(std::int64_t elapsed);
    // Channel messages (the metronome's clicks) to the output in MIDI mode.
    void sendEvents(std::vector<MidiEvent> events);
    // Keeps the release sets up to date for an event of the named track that was sent.
    void trackSoundingNote(const MidiEvent& event, std::string_view trackName);
    void releasePlayNotes();
    void releaseOtherNotes();
    // True for a time-signature meta event, which is never sent.
    static bool consumeTimeSignature(const MidiEvent& event);
    // Takes every queued keyboard message: to onMidiMessage while playing and not paused,
    // dropped otherwise.
    void pollMidiInput();
    // Silences and closes both devices.
    void closeMidiDevices();

    // Notification handlers of "GAMEINFO" and "GAMEENDINFO": the text is read as JSON and
    // nothing is kept.
    void onGameInfo(stage::Ref* text);
    void onGameEndInfo(stage::Ref* text);

    // Judging and scoring on the track records (rules in play/score_rules.h).
    void initScoreRecords();
    void resetScoreRecords();
    scoring::Grade gradeOffset(std::int64_t offset) const;
    int largestCombo() const;
    void judgeChordPosition(std::int64_t time);
    void countPositionPress(std::int64_t time, scoring::Press press);
    void countShortNoteHit(std::int64_t time);
    void collectMissedPositions(unsigned index);
    void computeRates(unsigned index);
    scoring::Speeds speeds() const { return {m_baseSpeed, m_currentSpeed}; }

    // State the games and tests read.
    const std::vector<ScoreRecord>& trackScores() const { return m_trackScores; }
    const ReleaseSet& playReleases() const { return m_playReleases; }
    const ReleaseSet& otherReleases() const { return m_otherReleases; }
    bool isPlaying() const { return m_playing; }
    bool isPaused() const { return m_paused; }
    bool isMidiMode() const { return m_midiMode; }
    int currentSpeed() const { return m_currentSpeed; }
    std::int64_t now() const { return m_now; }
    const MidiSong* song() const { return m_song.get(); }
    const SongRecord& songRecord() const { return m_songRecord; }
    bool isOver() const { return m_over; }
    int accompanimentId() const { return m_accompanimentId; }
    int clickTrackId() const { return m_clickTrackId; }

    // "mm:ss" of the real time left at the current speed: song time scaled by base / current
    // (exactly, never divided by zero); "00:00" at or after the end.
    static std::string timeText(std::int64_t now, std::int64_t end, int baseSpeed, int currentSpeed);
    static std::int64_t realTimeLeft(std::int64_t now, std::int64_t end, int baseSpeed, int currentSpeed);

protected:
    static constexpr int kSlowestSpeed = 40;
    static constexpr int kFastestSpeed = 240;

    explicit GameBase(const SongRecord& song = {});

    // ---- The song (game_base_song.cpp)
    // The MIDI file, speeds, latency, metronome, staff file and staff score: empty when the song
    // is ready, else why not, with the message code in failureCode.
    std::string loadSongFiles(int& failureCode);
    // Null from create: the coded message goes over the running scene (the list the child came
    // from), which stays. Always false, for init to return.
    bool refuseSong(int failureCode, const std::string& reason);
    // The song's end at this frame's step: the game is over, or a looping song starts again (at
    // once in MIDI mode, after 0.5 s in audio mode). True when the frame ends here.
    bool reachedSongEnd(std::int64_t step);
    // Song time this frame adds at the current speed.
    std::int64_t frameStep(float dt) const;
    // Moves the song clock (m_now) for the frame: MIDI mode from the play cursor, audio mode by
    // the frame time gated by the accompaniment. Answers the song time to hand on to the
    // metronome and the MIDI playback.
    std::int64_t advanceSongClock(std::int64_t step, float dt);
    // The end of the game, once: the sounds stop, the devices close, the rates are computed and
    // the result screen replaces the scene. Later calls do nothing.
    void finishGame();

    // Back to the start of the song, not started: the next togglePlay starts it.
    void rewindNotStarted();

    // ---- Controls both games share (game_base_controls.cpp)
    // Which sound mode a button acts in: in the other it does nothing, not even click.
    enum class Acts { Always, MidiOnly, AudioOnly };
    // How a button takes its touch. A tap acts as the touch ends, with the click first or
    // quietly. A held speed button steps once at a short press's release, and every 0.1 s from
    // the sixth tick of a press held past half a second; moving off the button stops it at once.
    // It clicks as the touch begins (the falling-notes game) or as it ends (the staff game).
    enum class Touch { Tap, QuietTap, HoldClickFirst, HoldClickLast };
    // One button of a game's screen: a row of its table.
    struct ButtonRow {
        stage::ui::Widget* button = nullptr;  // a button the layout lacks is skipped
        Acts acts = Acts::Always;
        Touch touch = Touch::Tap;
        std::function<void()> action = {};  // a tap's action, or a held button's one step
        // Asked as a tap ends: when false the tap does nothing, not even click.
        std::function<bool()> can = {};
        // A touch taken off the button: its picture goes back to what it shows.
        std::function<void()> cancel = {};
    };
    // The widgets both layouts share under their "Panel_1": the keys' panel, the top bar, the
    // pause board and its speed boards with their buttons, the speed text, the clock, the song
    // board, the buttons both games refresh and the combo (its bars growing with ComboBars::Grow).
    enum class ComboBars { Still, Grow };
    void findPlayWidgets(stage::Node* panel, ComboBars bars);
    // The buttons both games have (play and pause, end, sound modes, metronome, the audio mode's
    // speed choice) and the game's own rows; the computer keyboard (Enter starts, pauses and
    // resumes, Escape ends); the controls of the sound mode in force; the speed and time shown,
    // the song name scrolling, the combo glowing.
    void initControls(const std::vector<ButtonRow>& gameRows);
    void addButton(ButtonRow row);
    // The speed shown and the time at it.
    void setSpeed(int speed);
    void stepSpeed(int step);

    // ---- Screen pieces both games share (game_base_screen.cpp)
    // The layout "<name>.csb" ("<name>_en.csb" in English) with its "animation1" timeline
    // looping, added to the game; null (and a log line) when it does not load.
    stage::Node* addScreenLayout(const std::string& name);
    void playClick() const;
    // The top bar's time text, progress bar (emptied) and clock hands.
    void findClock(stage::Node* topBar);
    void showTime();
    // Scrolls the song's name under the board's Sprite_nameBack every 0.1 s.
    void startSongNameMarquee(stage::Node* board);
    // The on-screen keys "PianoKey1"... under the panel, tagged with their pitches.
    void initPianoKeys(stage::Node* panelKey, int lowest, int highest);
    // Nothing once an on-screen key was touched. A flash goes dark again after 0.5 s.
    enum class KeyLight { Off, On, Flash };
    void highlightKey(int pitch, KeyLight light);
    // A held speed button's touch (Touch::HoldClickFirst or HoldClickLast): Button_slow repeats
    // under "slowUpdate", Button_acc under "accUpdate".
    void holdSpeedButton(stage::ui::Widget* button, Phase phase, const std::function<void()>& step,
                         Touch touch);
    static void glowForever(stage::Node* node);
    // Restarts the particle systems among the nodes.
    static void burstParticles(const std::vector<stage::Node*>& nodes);
    // A run of hits fills the combo, 0.05 every 0.01 s for each hit; full at 20, from then on
    // every further hit of the run bursts the combo particles. A bad or missed note empties it.
    // Growing bars show the fill, their particles riding on top.
    void updateCombo();
    void growCombo(float amount);
    void resetCombo();

    SongRecord m_songRecord;
    bool m_over = false;
    bool m_keyTouched = false;
    int m_holdTicks = 0;
    int m_lowestKey = 0;
    // Widgets of the layout (owned by the scene graph).
    std::vector<stage::ui::Widget*> m_keys;
    stage::Node* m_panelKey = nullptr;
    stage::Node* m_topBar = nullptr;
    stage::Node* m_pausePanel = nullptr;
    stage::Node* m_midiSpeedBoard = nullptr;
    stage::Node* m_audioSpeedBoard = nullptr;
    stage::Node* m_scoreBoard = nullptr;
    stage::ui::Widget* m_playButton = nullptr;  // top bar
    stage::ui::Widget* m_metronomeButton = nullptr;
    stage::ui::Widget* m_leftAutoButton = nullptr;
    stage::ui::Widget* m_rightAutoButton = nullptr;
    stage::ui::Widget* m_midiModeButton = nullptr;  // pause board
    stage::ui::Widget* m_audioModeButton = nullptr;
    stage::ui::Widget* m_loopButton = nullptr;
    stage::ui::Widget* m_normalSpeedButton = nullptr;  // audio mode's speed board
    stage::ui::Widget* m_slowSpeedButton = nullptr;
    stage::ui::Widget* m_slowButton = nullptr;  // MIDI mode's speed board
    stage::ui::Widget* m_resetSpeedButton = nullptr;
    stage::ui::Widget* m_fastButton = nullptr;
    // Shown only in MIDI mode, or only in audio mode.
    std::vector<stage::Node*> m_midiOnly;
    std::vector<stage::Node*> m_audioOnly;
    stage::ui::Text* m_speedText = nullptr;
    stage::ui::Text* m_timeText = nullptr;
    stage::Sprite* m_progressBar = nullptr;
    stage::Size m_progressSize;
    stage::Node* m_clockShort = nullptr;
    stage::Node* m_clockLong = nullptr;
    // The combo: bars (left, right) and the particles riding on them, bursts, glows.
    std::array<stage::Node*, 2> m_comboBars = {nullptr, nullptr};
    std::array<stage::Node*, 2> m_comboRiders = {nullptr, nullptr};
    std::vector<stage::Node*> m_comboBursts;
    std::vector<stage::Node*> m_comboGlows;
    stage::Size m_comboSize;
    bool m_comboArmed = false;
    int m_lastCombo = 0;
    float m_comboFill = 0;

    // Opens the first output and input devices; a missing device leaves its port null.
    void openMidiDevices();
    // Sends one event when an output is open (channel kinds only).
    void send(const MidiEvent& event);
    // A fresh copy of the template for the record at index, not started.
    ScoreRecord trackRecord(std::size_t index) const;

    // Owned by the game. The staff score's phrases point into the staff file's cell trees: the
    // file is declared first so that it goes last.
    std::unique_ptr<Kova> m_kova;
    std::unique_ptr<StaffScore> m_staffScore;
    bool m_playing = false;
    bool m_paused = false;
    bool m_audioStarted = false;
    bool m_loop = false;
    bool m_metronomeOn = true;
    VoiceMode m_voiceMode = VoiceMode::All;
    HandMode m_handMode = HandMode::Both;
    bool m_normalSpeedAudio = true;
    bool m_showFingers = true;
    bool m_midiMode = false;
    std::vector<ScoreRecord> m_trackScores;
    ScoreRecord m_scoreTemplate;
    std::int64_t m_latencyOffset = 0;
    NoteMap m_leftNotes;
    NoteMap m_rightNotes;
    NoteMap m_leftFingers;
    NoteMap m_rightFingers;
    std::int64_t m_firstBarLength = 0;
    std::unique_ptr<MidiSong> m_song;
    std::unique_ptr<MidiOutput> m_midiOut;
    std::unique_ptr<MidiInput> m_midiIn;
    ReleaseSet m_playReleases;
    ReleaseSet m_otherReleases;
    std::unique_ptr<Metronome> m_metronome;
    int m_baseSpeed = 0;
    int m_currentSpeed = 0;
    int m_timeSigNumerator = 0;
    int m_timeSigDenominator = 0;
    int m_scoringTracks = 2;
    int m_accompanimentId = 0;
    int m_clickTrackId = 0;
    double m_audioClock = 0;  // seconds; double so that minutes of play do not drift
    bool m_audioFinished = false;
    std::int64_t m_now = 0;
    std::string m_accompanimentPath;
    std::string m_clickTrackPath;
    int m_noteStyle = 4;
    NoteMap m_chordNotes;
    NoteMap m_bassNotes;
    NoteMap m_trebleNotes;
};
