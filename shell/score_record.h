// The result of one played part of a song: counts, score, combo, the six ability rates and
// the bookkeeping the rates are computed from. A plain value; the games fill it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "shell/song_record.h"

// One rhythmic position of the staff score and what was played in it.
struct ScorePosition {
    std::int32_t positionNotes = 0;
    std::int32_t presses = 0;
    std::int32_t matchedPresses = 0;
    std::int32_t shortNotesHit = 0;
    std::int64_t start = 0;
    std::int64_t end = 0;
};

// Indexes into ScoreRecord::counters; slots 0 and 3 are unused.
enum ScoreCounter : std::size_t {
    kWrongRun = 1,
    kRecoveries = 2,
    kHeldNotes = 4,
    kHeldGoodNotes = 5,
    kLongNoteCount = 6,
};

struct ScoreRecord {
    std::string text1;
    std::string text2;
    std::string text3;
    std::string text4;
    std::string text5;
    std::string text6;
    std::int32_t index = 0;
    std::int32_t perfectCount = 0;
    std::int32_t goodCount = 0;
    std::int32_t badCount = 0;
    std::int32_t missCount = 0;
    std::int32_t combo = 0;
    std::int32_t maxCombo = 0;
    std::int32_t noteCount = 0;  // divisor of the rates
    std::int32_t spareNumber1 = 0;
    std::int32_t score = 0;  // 20 a perfect note, 15 a good one
    std::int32_t spareNumber2 = 1;
    std::int32_t endValue = 0;
    std::int32_t started = 0;
    std::int32_t spareNumber3 = 1;
    std::array<std::int32_t, 5> spareNumbers{};
    // The six ability rates in percent, 0 to 100.
    float rate1 = 0.0f;
    float rate2 = 0.0f;
    float rate3 = 0.0f;
    float rate4 = 0.0f;
    float rate5 = 0.0f;
    float rate6 = 0.0f;
    float spareRate = 0.0f;
    float accuracy = 0.0f;  // (perfect + good) / noteCount x 100
    float runningValue = 0.0f;
    std::vector<ScorePosition> hits;                   // the staff score's positions in phrase order
    std::set<std::int64_t> groups;                     // starts of the positions not yet played
    std::vector<std::array<std::int32_t, 6>> timings;  // one per press that hit; [3] is the velocity
    std::array<std::int32_t, 7> counters{};            // indexed by ScoreCounter
    bool finished = false;
    std::int32_t spareNumber4 = 0;
    std::string spareText;
    SongRecord song;
};
