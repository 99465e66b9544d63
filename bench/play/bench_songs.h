// Songs for the games' benchmarks, written once into a scratch folder from score texts of our
// own: a demo song's parts repeated to a note count, or a dense song of chords on every key.
#pragma once

#include "platform/stage/file_utils.h"
#include "shell/song_record.h"
#include "standin/song_maker/score.h"
#include "standin/song_maker/song_midi.h"
#include "standin/song_maker/staff_layout.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace benchsongs {

inline std::string readText(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::size_t noteCount(const Score& score)
{
    return score.left.size() + score.right.size();
}

// The score's header, then its part lines repeated until the hands hold `notes` notes.
inline std::string repeatedScore(const std::string& text, std::size_t notes)
{
    std::string head;
    std::string parts;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        (line.find(':') == std::string::npos ? head : parts) += line + "\n";
    std::string grown = head + parts;
    while (noteCount(parseScore(grown)) < notes)
        grown += parts;
    return grown;
}

// Every sixteenth a chord of `keys` notes spread over the keyboard of the falling-notes game.
inline std::string denseScore(int keys, int bars)
{
    static const char* kNames[] = {"c", "c#", "d", "d#", "e", "f", "f#", "g", "g#", "a", "a#", "b"};
    std::string left;
    std::string right;
    for (int index = 0; index < keys; ++index) {
        const int pitch = 36 + index * 48 / std::max(keys - 1, 1);
        std::string& hand = pitch < 60 ? left : right;
        hand += (hand.empty() ? "" : "+") + std::string(kNames[pitch % 12]) + std::to_string(pitch / 12 - 1);
    }
    std::string text = "title Dense\ntempo 100\nmeter 4/4\n";
    for (const auto& [part, chord] : {std::pair{"right", right}, std::pair{"left", left}}) {
        text += std::string(part) + ":";
        for (int bar = 0; bar < bars; ++bar) {
            for (int step = 0; step < 16; ++step)
                text += " " + chord + " 16";
            text += " |";
        }
        text += "\n";
    }
    return text;
}

// Writes NAME.mid and NAME.kova of the score into the folder (no recordings: the games run on
// their frame clock) and answers the record the menus would hand over.
inline SongRecord writeSong(const std::string& folder, const std::string& name, const std::string& scoreText)
{
    const Score score = parseScore(scoreText);
    std::filesystem::create_directories(folder);
    SongRecord song;
    song.songName = name;
    song.midiPath = folder + "/" + name + ".mid";
    song.kovaPath = folder + "/" + name + ".kova";
    song.mp3Path = folder + "/" + name + ".mp3";
    song.hand = "All";
    writeBytes(song.midiPath, midiFileOfScore(score));
    writeBytes(song.kovaPath, staffFileOfScore(score));
    return song;
}

// The build tree's res/ as the install folder's.
inline void useBuildResources()
{
    stage::FileUtils* files = stage::FileUtils::getInstance();
    files->setDefaultResourceRootPath(std::string(KV_BUILD_DIR) + "/");
    files->setSearchPaths({"res/", "res", "passport"});
}

}  // namespace benchsongs
