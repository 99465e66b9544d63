// Builds a demo song from its score: standin_song_maker SCORE OUTPUT-FOLDER writes NAME.mid,
// NAME.kova and the four mp3 files beside them (NAME is the score's file name without ".score").
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "platform/os/whole_file.h"
#include "standin/song_maker/recordings.h"
#include "standin/song_maker/score.h"
#include "standin/song_maker/song_midi.h"
#include "standin/song_maker/staff_layout.h"

namespace {

// Writes through os::writeFileAtomically with mode 0644 and turns its reported error text into an
// exception.
void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::string error;
    if (!os::writeFileAtomically(path.string(), std::string(bytes.begin(), bytes.end()), 0644, &error)) {
        throw std::runtime_error(error);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: standin_song_maker SCORE OUTPUT-FOLDER\n");
        // Exit status 2 means a wrong argument count, 1 any failure while building, and 0 success.
        return 2;
    }
    try {
        const std::filesystem::path scorePath = argv[1];
        const std::optional<std::string> text = os::readWholeFile(scorePath.string());
        if (!text) {
            throw std::runtime_error("cannot read " + scorePath.string());
        }
        const Score score = parseScore(*text);
        const std::filesystem::path folder = argv[2];
        std::filesystem::create_directories(folder);
        // stem() drops only the last extension: "songs/ode.score" gives "ode", and "a.b.score"
        // gives "a.b".
        const std::string name = scorePath.stem().string();
        // The MIDI and staff files are written before the recordings, so a soundfont or lame
        // failure still leaves them in the folder.
        writeBytes(folder / (name + ".mid"), midiFileOfScore(score));
        writeBytes(folder / (name + ".kova"), staffFileOfScore(score));
        writeRecordings(score, folder, name);
    } catch (const std::exception& error) {
        // Every error is reported together with the score path it came from.
        std::fprintf(stderr, "standin_song_maker: %s: %s\n", argv[1], error.what());
        return 1;
    }
    return 0;
}
