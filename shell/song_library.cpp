#include "shell/song_library.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/stage/log.h"
#include "shell/game_manager.h"
#include "shell/gv_single.h"
#include "shell/json_helpers.h"
#include "shell/song_package.h"

namespace {

bool isControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// The elements of value when it is an array; none otherwise.
rapidjson::Value::ConstArray elementsOf(const rapidjson::Value& value)
{
    static const rapidjson::Value emptyArray(rapidjson::kArrayType);
    return value.IsArray() ? value.GetArray() : emptyArray.GetArray();
}

// How many of count entries the unlocked number lets through: all when the number exceeds
// the count (compared unsigned, so a negative number does too), which is then written back.
std::size_t unlockedPart(std::size_t count, std::int32_t& unlocked)
{
    if (static_cast<std::uint32_t>(count) >= static_cast<std::uint32_t>(unlocked)) {
        return static_cast<std::uint32_t>(unlocked);
    }
    unlocked = static_cast<std::int32_t>(count);
    return count;
}

}  // namespace

bool isSinglePathPart(std::string_view text)
{
    return !text.empty() && text != "." && text != ".." &&
        std::none_of(text.begin(), text.end(), [](char c) { return c == '/' || c == '\\' || isControl(c); });
}

SongRecord GameManager::parseSong(const rapidjson::Value& song) const
{
    // Anything that is no object has no members: it reads as a song without texts, which
    // keeps its place below like any song without files.
    SongRecord record;
    record.book = jsonGetInt(song, "book");
    record.type = jsonGetString(song, "type");
    record.lesson = jsonGetInt(song, "lesson");
    record.songId = jsonGetString(song, "songId");
    record.midName = jsonGetString(song, "midName");
    record.songName = jsonGetString(song, "songName");
    record.starLevel = jsonGetInt(song, "starLevel");
    record.downloadUrl = jsonGetString(song, "downloadUrl");
    if (!isSinglePathPart(record.type) || !isSinglePathPart(record.songName) ||
        !isSinglePathPart(record.midName)) {
        // The song keeps its place in its book, so the lessons after it keep their numbers;
        // without files it can only be refused when the child asks to download it.
        stage::log("song %s has no files: its type, name or MIDI name is no single path part",
                   record.songId.c_str());
        return record;
    }

    const std::string baseName = record.midName.substr(0, record.midName.find('.'));
    placeSongFiles(record, songFolder(installFolder_, record.type, record.book) + baseName);
    stage::log("%s,%s", record.slowPath.c_str(), record.kovaPath.c_str());
    return record;
}

std::size_t readSongLibrary(const rapidjson::Value& data, GameManager& state, GVSingle& store)
{
    const auto categories = elementsOf(data);
    stage::log("%d", static_cast<int>(categories.Size()));
    std::vector<SongRecord> allSongs;
    for (rapidjson::SizeType c = 0; c < categories.Size(); ++c) {
        const auto books = elementsOf(categories[c]);
        const bool course = c == 0;
        const bool grouped = c == 3;
        std::size_t booksToRead = books.Size();
        if (course) {
            ChildRecord child = state.getChild();
            booksToRead = unlockedPart(books.Size(), child.unlockedBook);
            state.setChild(child);
        }

        SongCategory songBooks;
        std::vector<std::vector<SongBook>> groupedBooks;
        for (std::size_t b = 0; b < booksToRead; ++b) {
            const auto entries = elementsOf(books[static_cast<rapidjson::SizeType>(b)]);
            std::size_t entriesToRead = entries.Size();
            if (course && b + 1 == booksToRead) {
                ChildRecord child = state.getChild();
                entriesToRead = unlockedPart(entries.Size(), child.unlockedLesson);
                state.setChild(child);
            }
            SongBook book;
            std::vector<SongBook> groups;
            for (std::size_t e = 0; e < entriesToRead; ++e) {
                const rapidjson::Value& entry = entries[static_cast<rapidjson::SizeType>(e)];
                if (grouped) {
                    SongBook group;
                    for (const rapidjson::Value& song : elementsOf(entry))
                        group.push_back(state.parseSong(song));
                    groups.push_back(std::move(group));
                } else {
                    allSongs.push_back(state.parseSong(entry));
                    book.push_back(allSongs.back());
                }
            }
            if (grouped) {
                groupedBooks.push_back(std::move(groups));
            } else {
                songBooks.push_back(std::move(book));
            }
        }

        switch (c) {
        case 0:
            store.setTeachBooks(std::move(songBooks));
            break;
        case 1:
            store.setInitiationBooks(std::move(songBooks));
            break;
        case 2:
            store.setLevelBooks(std::move(songBooks));
            break;
        case 3:
            store.setSongGroups(std::move(groupedBooks));
            break;
        default:
            break;
        }
    }
    store.setAllSongs(std::move(allSongs));
    return categories.Size();
}
