/*
 * Reads the library JSON into a flat list of LibrarySong and, in the same walk, writes the trimmed
 * song list for the musicLibrary answer, keeping the nesting of categories, books and, in category
 * 3, groups. Each song's download path comes from its type, book and MIDI name. The constructor
 * then records, under the same index as songs_, which package files already exist, so that
 * packageFile can map a path to a file. packSongs builds those files beforehand, zipping each
 * song's files into a temporary file that is then renamed into place.
 */
#include "standin/song_library.h"

#include <zip.h>

#include <filesystem>
#include <stdexcept>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "platform/os/whole_file.h"

namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// Throws rather than using a default, so one song that lacks a field rejects the whole library.
std::string textOf(const rapidjson::Value& object, const char* name)
{
    const auto found = object.FindMember(name);
    if (found == object.MemberEnd() || !found->value.IsString()) {
        throw std::runtime_error(std::string("library: a song lacks the text \"") + name + "\"");
    }
    return found->value.GetString();
}

int intOf(const rapidjson::Value& object, const char* name)
{
    const auto found = object.FindMember(name);
    if (found == object.MemberEnd() || !found->value.IsInt()) {
        throw std::runtime_error(std::string("library: a song lacks the number \"") + name + "\"");
    }
    return found->value.GetInt();
}

LibrarySong readSong(const rapidjson::Value& object)
{
    if (!object.IsObject()) {
        throw std::runtime_error("library: a song is no object");
    }
    LibrarySong song{textOf(object, "type"),     intOf(object, "book"),     intOf(object, "lesson"),
                     textOf(object, "songId"),   textOf(object, "midName"), textOf(object, "songName"),
                     intOf(object, "starLevel"), textOf(object, "score"),   {}};
    // The MIDI name up to its first dot; a name with no dot is used whole.
    const std::string base = song.midName.substr(0, song.midName.find('.'));
    // For type "piano", book 2 and midName "abc.mid" this gives "songs/piano/book2/abc.zip". The
    // same string is the package's path under the package folder.
    song.downloadPath = "songs/" + song.type + "/book" + std::to_string(song.book) + "/" + base + ".zip";
    return song;
}

void writeSong(Writer& writer, const LibrarySong& song)
{
    auto text = [&](const char* name, const std::string& value) {
        writer.Key(name);
        writer.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
    };
    writer.StartObject();
    writer.Key("book");
    writer.Int(song.book);
    text("type", song.type);
    writer.Key("lesson");
    writer.Int(song.lesson);
    text("songId", song.songId);
    text("midName", song.midName);
    text("songName", song.songName);
    writer.Key("starLevel");
    writer.Int(song.starLevel);
    // The relative download path goes out as "downloadUrl", and passage is always empty.
    text("downloadUrl", song.downloadPath);
    text("passage", "");
    writer.EndObject();
}

const rapidjson::Value& arrayOf(const rapidjson::Value& value, const char* what)
{
    if (!value.IsArray()) {
        throw std::runtime_error(std::string("library: ") + what + " is no array");
    }
    return value;
}

// Packs with a fixed time stamp, so that the same files always give the same zip.
void packSong(const LibrarySong& song, const std::string& songsFolder, const std::string& target)
{
    std::filesystem::create_directories(std::filesystem::path(target).parent_path());
    const std::string temporary = target + ".tmp";
    // Writes to a ".tmp" file beside the target and renames it only after a clean close, so an
    // earlier package stays whole when packing fails.
    zipFile zip = zipOpen64(temporary.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) {
        throw std::runtime_error("library: cannot create " + temporary);
    }
    const std::string base = song.midName.substr(0, song.midName.find('.'));
    bool ok = true;
    // A suffix with no file in the songs folder is skipped, so a song without mp3 files still
    // packs. Entries are named after the MIDI base name, not the score name.
    for (const std::string& suffix : kSongFileSuffixes) {
        const std::optional<std::string> bytes = os::readWholeFile(songsFolder + "/" + song.score + suffix);
        if (!bytes) {
            continue;
        }
        zip_fileinfo info{};
        info.tmz_date = {0, 0, 12, 1, 0, 2020};
        const std::string name = base + suffix;
        // Once one step fails, the && stops calling zip functions for later files, though the loop
        // still reads them.
        ok = ok &&
            zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION) == ZIP_OK &&
            zipWriteInFileInZip(zip, bytes->data(), static_cast<unsigned>(bytes->size())) == ZIP_OK &&
            zipCloseFileInZip(zip) == ZIP_OK;
    }
    // The archive is closed even after a failure, so the handle is released before the temporary
    // file is removed.
    ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    if (!ok) {
        std::filesystem::remove(temporary);
        throw std::runtime_error("library: cannot pack " + target);
    }
    std::filesystem::rename(temporary, target);
}

bool hasFiles(const LibrarySong& song, const std::string& songsFolder)
{
    // Only the ".mid" file decides whether a song is packed at all.
    return std::filesystem::exists(songsFolder + "/" + song.score + ".mid");
}

}  // namespace

SongLibrary::SongLibrary(const std::string& libraryFile, const std::string& packageFolder)
{
    const std::optional<std::string> text = os::readWholeFile(libraryFile);
    if (!text) {
        throw std::runtime_error("library: cannot read " + libraryFile);
    }
    rapidjson::Document document;
    document.Parse(text->c_str(), text->size());
    // A document that is not an object with "categories" is rejected whole. Deeper shape errors
    // come from arrayOf, textOf and intOf.
    if (document.HasParseError() || !document.IsObject() || !document.HasMember("categories")) {
        throw std::runtime_error("library: " + libraryFile + " is no object with \"categories\"");
    }
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    writer.StartArray();
    int category = 0;
    for (const rapidjson::Value& books : arrayOf(document["categories"], "categories").GetArray()) {
        writer.StartArray();
        for (const rapidjson::Value& book : arrayOf(books, "a category").GetArray()) {
            writer.StartArray();
            for (const rapidjson::Value& entry : arrayOf(book, "a book").GetArray()) {
                // Category 3 holds groups of songs; the others hold songs.
                const bool isGroup = category == 3;
                std::vector<const rapidjson::Value*> entrySongs;
                if (isGroup) {
                    for (const rapidjson::Value& song : arrayOf(entry, "a group").GetArray())
                        entrySongs.push_back(&song);
                    writer.StartArray();
                } else {
                    entrySongs.push_back(&entry);
                }
                for (const rapidjson::Value* object : entrySongs) {
                    // songs_ grows in the order the songs are written out, so index i of songs_
                    // and of packages_ names the same song.
                    songs_.push_back(readSong(*object));
                    writeSong(writer, songs_.back());
                }
                if (isGroup)
                    writer.EndArray();
            }
            writer.EndArray();
        }
        writer.EndArray();
        ++category;
    }
    writer.EndArray();
    libraryJson_ = buffer.GetString();

    for (const LibrarySong& song : songs_) {
        const std::string package = packageFolder + "/" + song.downloadPath;
        std::error_code error;
        // The error_code overload keeps a missing or unreadable path from throwing; such a song
        // gets an empty entry.
        packages_.push_back(std::filesystem::is_regular_file(package, error) ? package : std::string());
    }
}

std::optional<std::string> SongLibrary::packageFile(const std::string& downloadPath) const
{
    for (std::size_t i = 0; i < songs_.size(); ++i) {
        // When two songs share a download path, the first one that has a package wins.
        if (songs_[i].downloadPath == downloadPath && !packages_[i].empty()) {
            return packages_[i];
        }
    }
    return std::nullopt;
}

void packSongs(const std::string& libraryFile, const std::string& songsFolder,
               const std::string& packageFolder)
{
    // The constructor's package lookup is built here too, but only the song list is used.
    const SongLibrary library(libraryFile, packageFolder);
    for (const LibrarySong& song : library.songs()) {
        if (hasFiles(song, songsFolder)) {
            packSong(song, songsFolder, packageFolder + "/" + song.downloadPath);
        }
    }
}
