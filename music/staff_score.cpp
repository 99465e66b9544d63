/*
 * Builds the score's phrases by pairing the treble and bass roots at each index, making a
 * StaffPianoPhrase for each pair and checking that it has bar numbers and rhythmic positions. The
 * first failing pair stops the loop, its error is logged and every phrase built so far is dropped.
 * Only a complete build sets the score's end tick and end position from its phrases.
 */
#include "music/staff_score.h"

#include "platform/stage/log.h"

#include <algorithm>

PhraseBuild StaffScore::buildPhrases()
{
    // Cleared first, so a refused or repeated build never keeps the phrases or ends of an earlier
    // one.
    phrases_.clear();
    endTick_ = 0;
    endPosition_ = stage::Vec2::ZERO;
    const Kova::Roots& treble = score_->getRoots(Kova::RootList::Treble);
    const Kova::Roots& bass = score_->getRoots(Kova::RootList::Bass);
    const std::size_t count = std::min(treble.size(), bass.size());
    PhraseBuild result;
    if (count == 0)
        result.error = "the staff file has no treble and bass phrase";
    for (std::size_t index = 0; index < count && result; ++index) {
        StaffPianoPhrase* phrase =
            StaffPianoPhrase::create(treble[index].get(), bass[index].get(), problems_);
        if (!phrase)
            result.error = "phrase " + std::to_string(index + 1) + " could not be made";
        else if (phrase->barIndexes().empty())
            result.error = "phrase " + std::to_string(index + 1) + " has no bar number";
        else if (phrase->slots().empty())
            result.error = "phrase " + std::to_string(index + 1) + " has no rhythmic position";
        else
            phrases_.emplace_back(phrase);
    }
    if (!result) {
        stage::log("staff score refused: %s", result.error.c_str());
        phrases_.clear();
        return result;
    }
    for (const auto& phrase : phrases_) {
        endTick_ = std::max(endTick_, phrase->endTick());
        const stage::Vec2 end = phrase->endPosition();
        if (end.x > endPosition_.x || (end.x == endPosition_.x && end.y > endPosition_.y))
            endPosition_ = end;
    }
    return result;
}
