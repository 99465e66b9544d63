// The phrases of a loaded staff file, built at once when a song starts, with where the score
// ends. The games check the build: a score without the phrases, bar numbers or rhythmic
// positions the games read is refused, never read past its end.
#pragma once

#include "music/kova_reader.h"
#include "music/staff_phrase.h"
#include "platform/stage/ref.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct PhraseBuild {
    std::string error;  // empty when the phrases were built
    explicit operator bool() const { return error.empty(); }
};

class StaffScore {
public:
    // The score's cell trees must outlive the phrases.
    explicit StaffScore(const Kova& score)
        : score_(&score)
    {
    }

    // One phrase for every treble root that has a bass root beside it (extra roots of the longer
    // list are not drawn). Refused, leaving no phrases, when there is none or a phrase has no bar
    // number or no rhythmic position.
    [[nodiscard]] PhraseBuild buildPhrases();

    // The greatest closing bar line of the phrases, and the rightmost end position (the higher
    // on a tie).
    std::int64_t endTick() const { return endTick_; }
    stage::Vec2 endPosition() const { return endPosition_; }
    // Held by the score; a game adds them to its screen.
    const std::vector<stage::RefPtr<StaffPianoPhrase>>& phrases() const { return phrases_; }
    const Kova& score() const { return *score_; }
    const GlyphProblems& glyphProblems() const { return *problems_; }

private:
    std::int64_t endTick_ = 0;
    stage::Vec2 endPosition_;
    std::vector<stage::RefPtr<StaffPianoPhrase>> phrases_;
    const Kova* score_;
    std::shared_ptr<GlyphProblems> problems_ = std::make_shared<GlyphProblems>();
};
