/*
 * Tests readSongLibrary, which reads a server "data" array of categories into the GVSingle store,
 * parsing each song through GameManager::parseSong. The first category is the course. It is cut to
 * the chosen child's unlocked book and lesson, and those two counts are lowered when they point
 * beyond the library. The second and third categories become the initiation and level books, the
 * fourth holds grouped books, and later categories only add to the flat song list. A category the
 * answer leaves out keeps its earlier list, while the flat list is rebuilt each time.
 */
#include "shell/song_library.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/log.h"
#include "shell/game_manager.h"
#include "shell/gv_single.h"
#include "shell/json_helpers.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each song's id and names are its type, book, "x" and lesson, so book 1 lesson 2 of "teach" gives
// teach1x2.
std::string songJson(const std::string& type, int book, int lesson)
{
    const std::string name = type + std::to_string(book) + "x" + std::to_string(lesson);
    return R"({"book":)" + std::to_string(book) + R"(,"type":")" + type + R"(","lesson":)" +
        std::to_string(lesson) + R"(,"songId":")" + name + R"(","midName":")" + name +
        R"(.mid","songName":"Song )" + name + R"(","starLevel":3,"downloadUrl":"songs/)" + name +
        R"(.zip","passage":[1]})";
}

// A "data" array: per category, the number of songs of each book.
std::string libraryJson(const std::vector<std::vector<int>>& categories)
{
    // Index 3 is the grouped category. Indexes 4 and 5 both use the extra type.
    const char* types[] = {"teach", "pop", "level", "exercise", "extra", "extra"};
    std::string text = "[";
    for (std::size_t c = 0; c < categories.size(); ++c) {
        text += c ? ",[" : "[";
        for (std::size_t b = 0; b < categories[c].size(); ++b) {
            text += b ? ",[" : "[";
            for (int s = 0; s < categories[c][b]; ++s) {
                std::string song = songJson(types[c], int(b) + 1, s + 1);
                // Each exercise song is wrapped in its own one-song group, so the books of that
                // category hold groups rather than songs.
                text += (s ? "," : "") + (c == 3 ? "[" + song + "]" : song);
            }
            text += "]";
        }
        text += "]";
    }
    return text + "]";
}

std::vector<std::size_t> bookSizes(const SongCategory& books)
{
    std::vector<std::size_t> sizes;
    for (const SongBook& book : books)
        sizes.push_back(book.size());
    return sizes;
}

class SongLibraryTest : public ::testing::Test {
protected:
    // parseSong builds every file path from this folder.
    void SetUp() override { state_.setInstallFolder("/opt/kv/"); }

    // readSongLibrary cuts the course to these two counts and writes back any value it lowers.
    void chooseChild(int unlockedBook, int unlockedLesson)
    {
        ChildRecord child;
        child.id = "c1";
        child.unlockedBook = unlockedBook;
        child.unlockedLesson = unlockedLesson;
        state_.setChild(child);
    }

    std::size_t read(const std::string& dataJson)
    {
        const JsonDocument data = parseJson(dataJson);
        // Returns the number of categories in the array, not the number of songs.
        return readSongLibrary(data.document, state_, store_);
    }

    GameManager state_;
    GVSingle store_;
    os::LogCapture log_;
};

TEST_F(SongLibraryTest, CutsTheCourseToTheUnlockedBooksAndLessonsAndLowersCountsBeyondTheLibrary)
{
    // Worked rows. With 3/2 and five books of 6, books 1 and 2 stay whole and book 3 keeps 2
    // lessons. With 6/5 and books {6,6,6,3}, the book is lowered to 4, the number of books, and
    // the lesson to 3, the last book's size. With 1/1 and no books, the book drops to 0 and the
    // lesson stays. With -1/2, the book reads as a huge unsigned count and is lowered to 2.
    const struct {
        int unlockedBook, unlockedLesson;
        std::vector<int> courseBooks;
        std::vector<std::size_t> expectedSizes;
        int expectedBook, expectedLesson;
    } cases[] = {
        {3, 2, {6, 6, 6, 6, 6}, {6, 6, 2}, 3, 2},
        {6, 5, {6, 6, 6, 3}, {6, 6, 6, 3}, 4, 3},
        {0, 4, {6, 6}, {}, 0, 4},  // no book read: the lesson rule never applies
        {2, 6, {6, 6, 6}, {6, 6}, 2, 6},
        {2, 0, {6, 6}, {6, 0}, 2, 0},
        {-1, 2, {6, 4}, {6, 2}, 2, 2},  // negative counts read as unsigned: larger than any library
        {1, -3, {5}, {5}, 1, 5},
        {1, 1, {}, {}, 0, 1},
    };
    for (const auto& item : cases) {
        chooseChild(item.unlockedBook, item.unlockedLesson);
        // The course is followed by an initiation category with one 3-song book and a level
        // category with one 2-song book, so read reports 3 categories.
        EXPECT_EQ(read(libraryJson({item.courseBooks, {3}, {2}})), 3u);
        const std::string label =
            std::to_string(item.unlockedBook) + "/" + std::to_string(item.unlockedLesson);
        EXPECT_EQ(bookSizes(store_.getTeachBooks()), item.expectedSizes) << label;
        EXPECT_EQ(state_.getChild().unlockedBook, item.expectedBook) << label;
        EXPECT_EQ(state_.getChild().unlockedLesson, item.expectedLesson) << label;
        EXPECT_EQ(state_.getChild().id, "c1");
        // The other categories are read whole, and the flat list holds what was read.
        EXPECT_EQ(bookSizes(store_.getInitiationBooks()), std::vector<std::size_t>{3}) << label;
        EXPECT_EQ(bookSizes(store_.getLevelBooks()), std::vector<std::size_t>{2}) << label;
        std::size_t courseSongs = 0;
        for (std::size_t size : item.expectedSizes)
            courseSongs += size;
        // The flat list holds the kept course songs plus the 3 and 2 others, so songs cut from the
        // course are also missing from it.
        EXPECT_EQ(store_.getAllSongs().size(), courseSongs + 5) << label;
    }
}

TEST_F(SongLibraryTest, PutsEachCategoryInItsListAndLaterCategoriesOnlyInTheFlatList)
{
    chooseChild(9, 9);
    // Strips the outer brackets of a one-book teach library, then appends: pop with one song, an
    // empty level category, a grouped book whose groups hold 3 and 0 songs, and a fifth category
    // with one extra song.
    const std::string data = "[" + libraryJson({{2}}).substr(1, libraryJson({{2}}).size() - 2) + ",[[" +
        songJson("pop", 1, 1) + "]],[],[[[" + songJson("exercise", 1, 1) + "," + songJson("exercise", 1, 2) +
        "," + songJson("exercise", 1, 3) + "],[]]],[[" + songJson("extra", 7, 1) + "]]]";
    EXPECT_EQ(read(data), 5u);

    EXPECT_EQ(bookSizes(store_.getTeachBooks()), std::vector<std::size_t>{2});
    EXPECT_EQ(bookSizes(store_.getInitiationBooks()), std::vector<std::size_t>{1});
    // The level category is present but empty, so its list is emptied, unlike a category that is
    // left out.
    EXPECT_THAT(store_.getLevelBooks(), IsEmpty());
    // A grouped book with groups of 3 and 0 songs.
    const auto groups = store_.getSongGroups();
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].size(), 2u);
    EXPECT_EQ(groups[0][0].size(), 3u);
    EXPECT_THAT(groups[0][1], IsEmpty());
    // In answer order, without the grouped songs, with the fifth category's.
    std::vector<std::string> ids;
    for (const SongRecord& song : store_.getAllSongs())
        ids.push_back(song.songId);
    EXPECT_THAT(ids, ElementsAre("teach1x1", "teach1x2", "pop1x1", "extra7x1"));
    // The first log line is the category count.
    EXPECT_EQ(log_.lines().front(), "5");
}

TEST_F(SongLibraryTest, KeepsTheListsOfMissingCategoriesAndReadsNonArraysAsEmpty)
{
    chooseChild(2, 2);
    // Fills every list first, so the next read shows which lists a shorter answer keeps.
    read(libraryJson({{1}, {1}, {1}, {1}}));
    EXPECT_EQ(store_.getSongGroups().size(), 1u);

    chooseChild(2, 2);
    // Two categories. The course's second book is the number 7, which reads as an empty book, and
    // the initiation category is an object, which reads as empty.
    EXPECT_EQ(read(R"([[[)" + songJson("teach", 1, 1) + R"(], 7], {"a":1}])"), 2u);
    EXPECT_EQ(bookSizes(store_.getTeachBooks()), (std::vector<std::size_t>{1, 0}));
    EXPECT_THAT(store_.getInitiationBooks(), IsEmpty());
    EXPECT_EQ(bookSizes(store_.getLevelBooks()), std::vector<std::size_t>{1});  // not in the answer: kept
    EXPECT_EQ(store_.getSongGroups().size(), 1u);
    // The flat list is rebuilt from this answer alone.
    EXPECT_EQ(store_.getAllSongs().size(), 1u);

    // None of these is an array of categories. Nothing is read and the flat list empties, but kept
    // lists such as the level books stay.
    for (const char* noCategories : {"null", "{}", "\"data\"", "[]"}) {
        EXPECT_EQ(read(noCategories), 0u) << noCategories;
        EXPECT_THAT(store_.getAllSongs(), IsEmpty()) << noCategories;
        EXPECT_EQ(bookSizes(store_.getLevelBooks()), std::vector<std::size_t>{1}) << noCategories;
    }
}

TEST_F(SongLibraryTest, BuildsTheSixPathsFromTheTypeBookAndTheMidiNameUpToItsFirstDot)
{
    const JsonDocument song = parseJson(
        R"({"book":2,"type":"teach","lesson":5,"songId":"s25","midName":"Ode.final.mid","songName":"Ode to Joy",)"
        R"("starLevel":7,"downloadUrl":"songs/ode.zip","passage":null})");
    // A path is the install folder, res/Song/, the type, "book" with its number, then midName up
    // to its first dot plus a suffix, so "Ode.final.mid" gives the stem "Ode".
    const SongRecord record = state_.parseSong(song.document);
    EXPECT_EQ(record.midiPath, "/opt/kv/res/Song/teach/book2/Ode.mid");
    EXPECT_EQ(record.slowTPath, "/opt/kv/res/Song/teach/book2/Odeslowt.mp3");
    EXPECT_EQ(record.tPath, "/opt/kv/res/Song/teach/book2/Odet.mp3");
    EXPECT_EQ(record.slowPath, "/opt/kv/res/Song/teach/book2/Odeslow.mp3");
    EXPECT_EQ(record.mp3Path, "/opt/kv/res/Song/teach/book2/Ode.mp3");
    EXPECT_EQ(record.kovaPath, "/opt/kv/res/Song/teach/book2/Ode.kova");
    EXPECT_EQ(record.midName, "Ode.final.mid");
    EXPECT_EQ(record.songName, "Ode to Joy");
    EXPECT_EQ(record.songId, "s25");
    EXPECT_EQ(record.downloadUrl, "songs/ode.zip");
    EXPECT_EQ(record.type, "teach");
    EXPECT_EQ(record.starLevel, 7);
    EXPECT_EQ(record.book, 2);
    EXPECT_EQ(record.lesson, 5);
    EXPECT_EQ(record.practice, 1);
    // parseSong logs the slow and kova paths, separated by a comma.
    EXPECT_EQ(log_.lines().back(),
              "/opt/kv/res/Song/teach/book2/Odeslow.mp3,/opt/kv/res/Song/teach/book2/Ode.kova");

    // Absent numbers read as -1, texts as "".
    const SongRecord sparse =
        state_.parseSong(parseJson(R"({"type":"pop","midName":"x","songName":"y"})").document);
    // The absent book reads as -1 and lands in the path as "book-1".
    EXPECT_EQ(sparse.midiPath, "/opt/kv/res/Song/pop/book-1/x.mid");
    EXPECT_EQ(sparse.songId, "");
}

TEST_F(SongLibraryTest, GivesSongsWhoseTextsWouldLeaveTheirFolderNoFilesButKeepsTheirPlaces)
{
    const struct {
        const char* member;
        const char* value;
    } cases[] = {
        {"type", ".."},
        {"type", "teach/../../x"},
        {"type", ""},
        {"songName", "a\\\\b"},
        {"songName", "."},
        {"midName", "../evil.mid"},
        {"midName", "a\\u0001.mid"},
        {"midName", ""},
    };
    for (const auto& item : cases) {
        std::string text =
            R"({"type":"teach","songName":"Ode","midName":"Ode.mid","songId":"bad","lesson":2})";
        // Replaces the member's value, up to its closing quote, with the case's text. For example,
        // type ".." gives {"type":"..",...} and the rest of the object stays valid JSON.
        const std::string member = std::string("\"") + item.member + "\":\"";
        const std::size_t start = text.find(member) + member.size();
        text.replace(start, text.find('"', start) - start, item.value);
        log_.clear();
        const SongRecord song = state_.parseSong(parseJson(text).document);
        EXPECT_EQ(song.lesson, 2);
        // All six paths are empty in every case, while the lesson survives, so the song keeps its
        // number.
        for (const std::string* path :
             {&song.midiPath, &song.slowTPath, &song.tPath, &song.slowPath, &song.mp3Path, &song.kovaPath}) {
            EXPECT_EQ(*path, "") << text;
        }
        EXPECT_EQ(log_.lines(),
                  std::vector<std::string>{
                      "song bad has no files: its type, name or MIDI name is no single path part"})
            << text;
    }

    // The lesson after such a song is still the book's third: the course list numbers its
    // lessons by their places.
    chooseChild(1, 9);
    read(R"([[[)" + songJson("teach", 1, 1) +
         R"(,{"type":"..","songName":"x","midName":"x.mid","lesson":2},)" + songJson("teach", 1, 3) + "]]]");
    const SongCategory course = store_.getTeachBooks();
    ASSERT_EQ(course.size(), 1u);
    std::vector<int> lessons;
    for (const SongRecord& song : course[0])
        lessons.push_back(song.lesson);
    // The rejected song stays in the middle, so the lessons remain 1, 2, 3.
    EXPECT_THAT(lessons, ElementsAre(1, 2, 3));
    EXPECT_EQ(course[0][1].midiPath, "");
}

TEST_F(SongLibraryTest, KeepsThePlacesOfEntriesThatAreNoSongObjects)
{
    chooseChild(1, 9);
    // Each kind of non-object entry is placed both in the course and inside an exercise group.
    for (const char* entry : {"7", "null", "\"song\"", "[]", "true"}) {
        log_.clear();
        read(R"([[[)" + songJson("teach", 1, 1) + "," + entry + "," + songJson("teach", 1, 3) +
             "]],[],[],[[[" + songJson("exercise", 1, 1) + "," + entry + "," + songJson("exercise", 1, 3) +
             "]]]]");
        // The course list and the flat list number the lessons by their places.
        const SongCategory course = store_.getTeachBooks();
        ASSERT_EQ(course.size(), 1u) << entry;
        std::vector<std::string> ids;
        for (const SongRecord& song : course[0])
            ids.push_back(song.songId);
        // The entry becomes an empty song in its slot, so teach1x3 stays third.
        ASSERT_THAT(ids, ElementsAre("teach1x1", "", "teach1x3")) << entry;
        EXPECT_EQ(course[0][1].midiPath, "") << entry;
        // The empty song also counts in the flat list: two songs plus it.
        EXPECT_EQ(store_.getAllSongs().size(), 3u) << entry;
        const auto groups = store_.getSongGroups();
        ASSERT_EQ(groups.size(), 1u) << entry;
        ASSERT_EQ(groups[0].size(), 1u) << entry;
        EXPECT_EQ(groups[0][0].size(), 3u) << entry;
        // The group keeps all three entries, and the last one is still exercise1x3.
        EXPECT_EQ(groups[0][0][2].songId, "exercise1x3") << entry;
    }
}

}  // namespace
