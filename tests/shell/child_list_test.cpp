/*
 * Tests parseChildList, which turns the returnData.data array of a server answer into ChildRecord
 * values, and the copy and move behaviour of the record types. The helpers wrap a list of child
 * objects in a full answer, so each test varies only the children. The cases fix the member
 * mapping, the values given for absent or wrongly typed members, the unlocked book and lesson
 * derived from grade, book and lesson, the clamping of extreme numbers, and the answers that yield
 * no children.
 */
#include "shell/child_list.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "shell/score_record.h"

namespace {

std::string answerWithChildren(const std::string& children)
{
    // The total is always 1 whatever the children, so the tests show that the count comes from the
    // data array itself.
    return R"({"code":0,"message":"success","returnData":{"total":1,"data":[)" + children + "]}}";
}

std::string child(int grade, int book, int lesson)
{
    // Only these three members are given, which is enough for the unlock rules; every other member
    // takes its absent value.
    return R"({"grade":)" + std::to_string(grade) + R"(,"book":)" + std::to_string(book) + R"(,"lesson":)" +
        std::to_string(lesson) + "}";
}

}  // namespace

TEST(ParseChildList, ReadsARealisticAnswerInOrder)
{
    const std::string answer = answerWithChildren(R"(
        {"_id":"5c1f","sex":"girl","realName":"\u5c0f\u660e","ico":"icons/7.png","birthday":"2016-04-01",
         "parentId":"p-9","guardianIcon":2,"state":"1","online":1,"age":8,"gradeName":"G2","courseIndex":14,
         "grade":2,"book":1,"lesson":4,"level":"A","rhythm":0.5,"synchronization":0.25,"expression":1,
         "accuracy":0.875,"combo":0.125,"errorCorrection":0.75,"alreadyFriend":0,
         "progress":{"KVPK-BT-JR":{"book":1,"lesson":1,"grade":1,"courseIndex":3},
                     "KVPK-BT-SR":{"book":2,"lesson":5,"grade":3,"courseIndex":9}},
         "rankingList":{"win":3,"odds":0.5,"ranking":12}},
        {"_id":"5c20","grade":0,"book":3,"lesson":7,"progress":{"KVPK-BT-SR":{"book":1,"lesson":1,"grade":1,"courseIndex":1}}},
        {"_id":"5c21"})");
    // The third child carries only an id and is still returned, so a child object needs no other
    // member to be kept.
    const std::vector<ChildRecord> children = parseChildList(answer);
    ASSERT_EQ(children.size(), 3u);

    const ChildRecord& first = children[0];
    EXPECT_EQ(first.id, "5c1f");
    EXPECT_EQ(first.sex, "girl");
    EXPECT_EQ(first.realName, "\xE5\xB0\x8F\xE6\x98\x8E");
    EXPECT_EQ(first.ico, "icons/7.png");
    EXPECT_EQ(first.birthday, "2016-04-01");
    EXPECT_EQ(first.parentId, "p-9");
    EXPECT_EQ(first.guardianIcon, 2);
    EXPECT_EQ(first.state, "1");
    EXPECT_EQ(first.online, 1);
    EXPECT_EQ(first.age, 8);
    EXPECT_EQ(first.gradeName, "G2");
    EXPECT_EQ(first.courseIndex, 14);
    EXPECT_EQ(first.grade, 2);
    EXPECT_EQ(first.level, "A");
    // Grade 2 with book 1 gives 1 + 4 × (2 − 1) = 5.
    EXPECT_EQ(first.unlockedBook, 5);
    EXPECT_EQ(first.unlockedLesson, 4);
    EXPECT_FLOAT_EQ(first.rhythm, 0.5f);
    EXPECT_FLOAT_EQ(first.synchronization, 0.25f);
    EXPECT_FLOAT_EQ(first.expression, 1.0f);
    EXPECT_FLOAT_EQ(first.accuracy, 0.875f);
    EXPECT_FLOAT_EQ(first.combo, 0.125f);
    EXPECT_FLOAT_EQ(first.errorCorrection, 0.75f);
    EXPECT_EQ(first.alreadyFriend, 0);
    // Both progress keys, JR and SR, are present, so both package flags are set.
    EXPECT_EQ(first.packageFlags, kJuniorPackageFlag | kSeniorPackageFlag);
    EXPECT_EQ(first.jrUnlockedBook, 1);
    EXPECT_EQ(first.jrUnlockedLesson, 3);
    EXPECT_EQ(first.jrGrade, 1);
    EXPECT_EQ(first.jrCourseIndex, 3);
    // The senior progress has book 2 at grade 3 and is expected as 6, while the main book formula
    // would give 10, so senior books use a mapping of their own.
    EXPECT_EQ(first.srUnlockedBook, 6);
    EXPECT_EQ(first.srUnlockedLesson, 5);
    EXPECT_EQ(first.srGrade, 3);
    EXPECT_EQ(first.srCourseIndex, 9);
    EXPECT_EQ(first.win, 3);
    EXPECT_FLOAT_EQ(first.odds, 0.5f);
    EXPECT_EQ(first.ranking, 12);
    EXPECT_EQ(first.token, "");
    // Neither token nor spareText1 is in the answer; these are the values they keep when absent.
    EXPECT_EQ(first.spareText1, "0");

    EXPECT_EQ(children[1].id, "5c20");
    // Grade 0 with book 3 gives max(1, 3 − 4) = 1, and lesson 7 becomes 3, as in the grade 0 rows
    // of the unlock table below.
    EXPECT_EQ(children[1].unlockedBook, 1);
    EXPECT_EQ(children[1].unlockedLesson, 3);
    EXPECT_EQ(children[1].packageFlags, kSeniorPackageFlag);
    EXPECT_EQ(children[1].jrUnlockedBook, 0);  // no junior package: defaults stay
    // jrReserved is not in the answer at all, so 100 is its default.
    EXPECT_EQ(children[1].jrReserved, 100);

    EXPECT_EQ(children[2].id, "5c21");
}

TEST(ParseChildList, GivesMissingAndWrongTypedMembersTheReadersAbsentValues)
{
    const std::vector<ChildRecord> children = parseChildList(
        answerWithChildren(R"({"_id":7,"grade":"2","rhythm":"fast","rankingList":"none","progress":[1]})"));
    ASSERT_EQ(children.size(), 1u);
    const ChildRecord& record = children[0];
    EXPECT_EQ(record.id, "");
    EXPECT_EQ(record.realName, "");
    EXPECT_EQ(record.grade, -1);
    EXPECT_EQ(record.age, -1);
    EXPECT_EQ(record.courseIndex, -1);
    EXPECT_FLOAT_EQ(record.rhythm, 0.0f);
    EXPECT_FLOAT_EQ(record.accuracy, 0.0f);
    EXPECT_EQ(record.win, -1);
    EXPECT_FLOAT_EQ(record.odds, 0.0f);
    EXPECT_EQ(record.ranking, -1);
    EXPECT_EQ(record.unlockedBook, 1);     // max(1, -1 + 4 x (-1 - 1))
    EXPECT_EQ(record.unlockedLesson, -1);  // the lesson as read
    EXPECT_EQ(record.packageFlags, 0);
    // No package flag is set here, yet srUnlockedBook is 1, unlike the junior default of 0 checked
    // above.
    EXPECT_EQ(record.srUnlockedBook, 1);
}

TEST(ParseChildList, UnlocksBooksAndLessonsFromGradeBookAndLesson)
{
    struct Case {
        int grade, book, lesson, unlockedBook, unlockedLesson;
    };
    // In these rows the book is book + 4 × (grade − 1), at least 1; for example grade 3 and book 4
    // give 4 + 8 = 12. Grade 0 rows give lesson 3, grade 1 book 1 raises lessons below 3 to 3, and
    // the other rows keep the lesson as read.
    const Case cases[] = {
        {0, 5, 7, 1, 3}, {0, 6, 7, 2, 3}, {1, 1, 1, 1, 3}, {1, 1, 2, 1, 3},  {1, 1, 3, 1, 3},
        {1, 1, 5, 1, 5}, {1, 2, 1, 2, 1}, {2, 1, 2, 5, 2}, {3, 4, 6, 12, 6},
    };
    for (const Case& c : cases) {
        const std::vector<ChildRecord> children =
            parseChildList(answerWithChildren(child(c.grade, c.book, c.lesson)));
        ASSERT_EQ(children.size(), 1u);
        EXPECT_EQ(children[0].unlockedBook, c.unlockedBook) << c.grade << "/" << c.book << "/" << c.lesson;
        EXPECT_EQ(children[0].unlockedLesson, c.unlockedLesson)
            << c.grade << "/" << c.book << "/" << c.lesson;
    }
}

TEST(ParseChildList, KeepsExtremeNumbersWithinRange)
{
    const int max = std::numeric_limits<int>::max();
    const int min = std::numeric_limits<int>::min();
    const std::vector<ChildRecord> children = parseChildList(answerWithChildren(
        child(max, max, 1) + "," + child(min, 1, 1) + R"(,{"rhythm":1e300,"accuracy":-1e300})"));
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0].unlockedBook, max);
    EXPECT_EQ(children[1].unlockedBook, 1);
    EXPECT_FLOAT_EQ(children[2].rhythm, std::numeric_limits<float>::max());
    EXPECT_FLOAT_EQ(children[2].accuracy, -std::numeric_limits<float>::max());
}

TEST(ParseChildList, GivesNoChildrenForAnswersWithoutAChildArray)
{
    // Each answer lacks a usable array: empty or malformed text, no returnData, returnData that is
    // not an object, data that is an object, an empty array, or an array with no object elements.
    const std::string answers[] = {
        "",
        "not json",
        R"({"code":0})",
        R"({"code":0,"returnData":"none"})",
        R"({"code":0,"returnData":{"data":{"_id":"1"}}})",
        R"({"code":0,"returnData":{"data":[]}})",
        R"({"code":0,"returnData":{"data":[1,"child",null,[]]}})",
    };
    for (const std::string& answer : answers) {
        EXPECT_TRUE(parseChildList(answer).empty()) << answer;
    }
}

TEST(Records, CopyTheirNestedSongAndTextsDeeply)
{
    ChildRecord first;
    first.realName = "Ming";
    first.song.songName = "Twinkle";
    // Changing the copy must leave the original's strings and its nested song untouched.
    ChildRecord copy = first;
    copy.realName = "Hong";
    copy.song.songName = "Ode";
    EXPECT_EQ(first.realName, "Ming");
    EXPECT_EQ(first.song.songName, "Twinkle");

    ScoreRecord score;
    score.song.midiPath = "res/Song/a.mid";
    score.hits.push_back({2, 1, 1, 1, 0, 480});
    // The hits vector is copied element by element, so editing presses in the copy leaves the
    // original at 1.
    ScoreRecord scoreCopy = score;
    scoreCopy.hits[0].presses = 9;
    EXPECT_EQ(score.hits[0].presses, 1);
    EXPECT_EQ(scoreCopy.song.midiPath, "res/Song/a.mid");
}

TEST(Records, MovingASongLeavesItsTextsEmpty)
{
    SongRecord song;
    // The path is longer than a short-string buffer, so the move takes its heap storage and leaves
    // the source empty; the short hand is expected to be empty too.
    song.midiPath = "res/Song/a long path that does not fit a small string buffer.mid";
    song.hand = "All";
    song.practice = 3;
    const SongRecord moved = std::move(song);
    EXPECT_EQ(moved.hand, "All");
    EXPECT_EQ(moved.practice, 3);
    EXPECT_TRUE(song.midiPath.empty());  // NOLINT(bugprone-use-after-move): the move is the behaviour tested
    EXPECT_TRUE(song.hand.empty());
}
