// The result screen for every grade, with counts and a chart that differ from grade to grade.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/stage/scene.h"
#include "platform/stage/test_driver.h"
#include "play/game_over_layer.h"
#include "shell/game_manager.h"
#include "tests/shots/shot.h"

namespace {

// grade only names the shot and the test. accuracy drives the counts and rates. Language 0 adds no
// suffix, and any other value adds "_en".
struct GradeShot {
    const char* grade;
    float accuracy;
    int language;
};

class ResultShots : public ::testing::TestWithParam<GradeShot> { };

TEST_P(ResultShots, GradeCountsAndChart)
{
    const GradeShot shot = GetParam();
    stage::TestDriver driver;
    shots::useBuildResources();
    GameManager::getInstance()->setLanguage(shot.language);
    ScoreRecord record;
    record.accuracy = shot.accuracy;
    // Counts that add up to the accuracy: hits are perfect or good, the rest bad or missed.
    record.noteCount = 120;
    // hits = round(accuracy * 1.2) out of 120 notes, so hits/120 tracks the accuracy percent. For
    // 92: hits 110, perfect 110*3/4 = 82, good 28, bad min(3, 10) = 3, miss 7, score 82*20 + 28*15
    // = 2060. For 100: hits 120, bad and miss 0.
    const int hits = static_cast<int>(std::lround(shot.accuracy * 1.2f));
    record.perfectCount = hits * 3 / 4;
    record.goodCount = hits - record.perfectCount;
    record.badCount = std::min(3, record.noteCount - hits);
    record.missCount = record.noteCount - hits - record.badCount;
    record.score = record.perfectCount * 20 + record.goodCount * 15;
    record.rate1 = shot.accuracy;
    record.rate2 = shot.accuracy * 0.8f;
    record.rate3 = 100;
    record.rate4 = shot.accuracy * 0.6f;
    record.rate5 = shot.accuracy * 0.9f;
    record.rate6 = 40;
    auto* scene = stage::Scene::create();
    scene->addChild(GVSIngleGameOverLayer::create(record));
    driver.runScene(scene);
    EXPECT_THAT(shots::take(std::string("result/grade_") + shot.grade + (shot.language != 0 ? "_en" : "")),
                ::testing::IsEmpty());
    // GameManager is a shared instance, so the language goes back to 0 for the tests that follow.
    GameManager::getInstance()->setLanguage(0);
}

INSTANTIATE_TEST_SUITE_P(Grades, ResultShots,
                         ::testing::Values(GradeShot{"sss", 100, 0}, GradeShot{"ss", 97, 0},
                                           GradeShot{"s", 92, 0}, GradeShot{"a", 87, 0},
                                           GradeShot{"b", 82, 0}, GradeShot{"c", 77, 0},
                                           GradeShot{"d", 72, 0}, GradeShot{"e", 67, 0},
                                           GradeShot{"f", 30, 0}, GradeShot{"s", 92, 1}),
                         [](const ::testing::TestParamInfo<GradeShot>& param) {
                             // The "_en" suffix keeps the English "s" row apart from the Chinese
                             // "s" row, so the test names stay unique.
                             return std::string(param.param.grade) + (param.param.language != 0 ? "_en" : "");
                         });

}  // namespace
