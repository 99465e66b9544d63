// Building every phrase of a score, as a game does when a song starts: drawing both staves glyph
// by glyph and indexing the rhythmic positions. The largest demo song, and the same music
// repeated into a staff file of about 1 MB. Glyphs come from the in-memory test sheet, so every
// cell with a picture becomes a real sprite.
#include "music/staff_score.h"
#include "platform/os/whole_file.h"

#include "platform/stage/director.h"
#include "standin/song_maker/score.h"
#include "standin/song_maker/staff_layout.h"
#include "tests/support/staff_sheet/staff_test_sheet.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

const std::string kDemoSongs = KV_DEMO_SCORES;

std::string readText(const std::string& path)
{
    return os::readWholeFile(path).value_or(std::string());
}

// The score's part lines repeated until its staff file reaches the size.
Score repeated(const std::string& text, std::size_t bytes)
{
    std::string head;
    std::string parts;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        (line.find(':') == std::string::npos ? head : parts) += line + "\n";
    std::string grown = head + parts;
    Score score = parseScore(grown);
    while (staffFileOfScore(score).size() < bytes) {
        grown += parts;
        score = parseScore(grown);
    }
    return score;
}

std::unique_ptr<Kova> staffOf(const Score& score, std::size_t& size)
{
    const kovawriter::Bytes bytes = staffFileOfScore(score);
    size = bytes.size();
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    return Kova::read(in).kova;
}

std::size_t countNodes(const stage::Node& node)
{
    std::size_t count = 1;
    for (const stage::Node* child : node.getChildren())
        count += countNodes(*child);
    return count;
}

void buildPhrases(benchmark::State& state, const Score& score)
{
    stage::Director::getInstance()->reset();
    staffsheet::install();
    std::size_t size = 0;
    const std::unique_ptr<Kova> kova = staffOf(score, size);
    if (!kova) {
        state.SkipWithError("the staff file did not load");
        return;
    }
    std::size_t nodes = 0;
    std::size_t phrases = 0;
    for (auto _ : state) {
        auto staff = std::make_unique<StaffScore>(*kova);
        if (!staff->buildPhrases()) {
            state.SkipWithError("the phrases were refused");
            return;
        }
        state.PauseTiming();  // counting and freeing the nodes is not part of the build
        nodes = 0;
        for (const auto& phrase : staff->phrases())
            nodes += countNodes(*phrase);
        phrases = staff->phrases().size();
        staff.reset();
        stage::AutoreleasePool::getInstance()->clear();
        state.ResumeTiming();
    }
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["phrases"] = static_cast<double>(phrases);
    state.counters["MB"] = static_cast<double>(size) / 1e6;
}

void BuildPhrasesOfLargestDemoSong(benchmark::State& state)
{
    Score largest;
    std::size_t largestSize = 0;
    for (const char* name : {"morning", "lullaby", "march"}) {
        Score score = parseScore(readText(kDemoSongs + "/" + name + ".score"));
        const std::size_t size = staffFileOfScore(score).size();
        if (size > largestSize) {
            largestSize = size;
            largest = std::move(score);
        }
    }
    buildPhrases(state, largest);
}
BENCHMARK(BuildPhrasesOfLargestDemoSong)->Unit(benchmark::kMillisecond)->UseRealTime();

void BuildPhrasesOfOneMegabyteStaffFile(benchmark::State& state)
{
    static const Score score = repeated(readText(kDemoSongs + "/march.score"), 1'000'000);
    buildPhrases(state, score);
}
BENCHMARK(BuildPhrasesOfOneMegabyteStaffFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
