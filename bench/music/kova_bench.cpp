// Loading a large staff file from disk, thread hand-offs included: about 1 MB and 20k cells,
// a grand staff of several hundred bars laid out the way real songs are.
#include "music/kova_reader.h"

#include "tests/support/kova_writer/kova_writer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace writer = kovawriter;
using writer::Decimal;

// With 640 bars of 4 columns, each staff gets 160 phrase cells, 2,560 columns of 4 cells each and
// 1,280 dots, which is 11,680 cells. Both staves together make 23,360 cells.
constexpr int kBars = 640;
constexpr int kColumnsPerBar = 4;
// A column's tick is (bar * 4 + beat) * 480, so bar 5, beat 2 starts at tick 10,560 and its head
// ends 480 ticks later.
constexpr std::uint64_t kTicksPerBeat = 480;

// Each coordinate passes through Decimal::nearest, so every point the writer stores is built the
// same way.
writer::Point pointOf(double x, double y)
{
    return {Decimal::nearest(x), Decimal::nearest(y)};
}

// Every drawn glyph carries its full geometry, as the layout tool writes it.
void place(writer::Cell& cell, double x, double y)
{
    cell.position = pointOf(x, y);
    cell.anchorPoint = pointOf(0.5, 0.5);
    cell.scale = pointOf(1, 1);
}

// One staff: a phrase of four bars at a time, each column holding a chord with a note head,
// a fingering and, for every second column, a dot.
std::vector<writer::Cell> staff(std::uint8_t clef, int& cells)
{
    // Only phrase cells sit at the top level. Columns, chords, heads, fingerings and dots are
    // nested below them, four levels deep at most.
    std::vector<writer::Cell> phrases;
    for (int bar = 0; bar < kBars; ++bar) {
        // A phrase opens on every fourth bar, starting at bar 0, so phrases.back() below always
        // has a phrase to take the columns.
        if (bar % 4 == 0) {
            writer::Cell phrase;
            phrase.kind = 4;
            phrase.subId = clef;
            // A phrase starts at its first bar's first tick; the phrase opened at bar 4 starts at
            // 4 * 4 * 480 = 7,680.
            phrase.startTick = static_cast<std::uint64_t>(bar) * kColumnsPerBar * kTicksPerBeat;
            phrases.push_back(phrase);
            ++cells;
        }
        for (int beat = 0; beat < kColumnsPerBar; ++beat) {
            const std::uint64_t tick =
                (static_cast<std::uint64_t>(bar) * kColumnsPerBar + beat) * kTicksPerBeat;
            // x restarts with each phrase: (bar % 4) * 4 + beat runs from 0 to 15, so x spans 120
            // to 1,038.75.
            const double x = 120.0 + 61.25 * (bar % 4 * kColumnsPerBar + beat);
            writer::Cell head;
            head.kind = 21;
            head.startTick = tick;
            head.endTick = tick + kTicksPerBeat;
            head.startFraction = writer::FractionValue{0, beat, 4};
            head.endFraction = writer::FractionValue{0, beat + 1, 4};
            // The head's y cycles through nine heights, from 42.5 down to 42.5 - 7.5 * 8 = -17.5.
            place(head, x, 42.5 - 7.5 * ((bar + beat) % 9));
            head.contentSize = pointOf(24.5, 90);
            head.bytes = writer::Bytes{'1'};
            writer::Cell fingering;
            fingering.kind = 28;
            fingering.subId = static_cast<std::uint8_t>(1 + beat);
            fingering.startTick = tick;
            place(fingering, x, 110.5);
            writer::Cell chord;
            chord.kind = 30;
            chord.startTick = tick;
            chord.children = {head, fingering};
            writer::Cell column;
            column.kind = 13;
            column.startTick = tick;
            column.endTick = tick + kTicksPerBeat;
            place(column, x, 0);
            column.children = {chord};
            // These four are the column, its chord, and the chord's head and fingering. The same
            // total is checked against the loaded trees.
            cells += 4;
            // Only beats 1 and 3 get a dot, so each bar has two.
            if (beat % 2 == 1) {
                writer::Cell dot;
                dot.kind = 20;
                dot.startTick = tick;
                place(dot, x + 20, 42.5);
                column.children.push_back(dot);
                ++cells;
            }
            phrases.back().children.push_back(column);
        }
    }
    return phrases;
}

// Counts the cell plus all its descendants. Summed over all phrase roots, this gives the same
// figure that staff() added to `cells`.
int countCells(const StaffKV::Cell& cell)
{
    int count = 1;
    for (const auto& child : cell.getChildren())
        count += countCells(*child);
    return count;
}

class StaffFile {
public:
    StaffFile()
        : m_path((std::filesystem::temp_directory_path() / "kova_bench.kova").string())
    {
        // m_cells starts at 0 from its member initializer, and both staves add to it: 11,680 +
        // 11,680.
        const std::vector<writer::Cell> treble = staff(1, m_cells);
        const std::vector<writer::Cell> bass = staff(2, m_cells);
        const writer::Bytes bytes = writer::encodeGrandStaff(treble, bass);
        m_size = bytes.size();
        // A failed write is only recorded here; the benchmark reads it and skips.
        m_written = writer::writeFile(m_path, bytes);
    }
    // The file is removed when the static instance is destroyed at program exit.
    ~StaffFile() { std::filesystem::remove(m_path); }

    const std::string& path() const { return m_path; }
    bool isWritten() const { return m_written; }
    int cells() const { return m_cells; }
    std::size_t size() const { return m_size; }

private:
    std::string m_path;
    int m_cells = 0;
    std::size_t m_size = 0;
    bool m_written = false;
};

void LoadLargeStaffFile(benchmark::State& state)
{
    // Static, so the file is built and written once, on the first run, and every repetition reuses
    // it.
    static const StaffFile file;
    if (!file.isWritten()) {
        state.SkipWithError("cannot write the staff file");
        return;
    }
    int loadedCells = 0;
    for (auto _ : state) {
        std::unique_ptr<Kova> kova = Kova::load(file.path());
        if (!kova) {
            state.SkipWithError("the staff file did not load");
            return;
        }
        benchmark::DoNotOptimize(kova.get());
        state.PauseTiming();  // checking and freeing the trees is not part of the load
        loadedCells = 0;
        // Counted every iteration, but only the last iteration's count reaches the check below.
        for (const auto list : {Kova::RootList::Treble, Kova::RootList::Bass}) {
            for (const auto& root : kova->getRoots(list))
                loadedCells += countCells(*root);
        }
        kova.reset();
        state.ResumeTiming();
    }
    // The check runs after timing, so a load that drops cells is reported as an error instead of a
    // fast result.
    if (loadedCells != file.cells())
        state.SkipWithError("the loaded trees do not hold every cell written");
    state.counters["cells"] = loadedCells;
    state.counters["MB"] = static_cast<double>(file.size()) / 1e6;
    // For example, 10 iterations over a 1,000,000-byte file report 10,000,000 bytes processed.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
// Wall-clock time is used so that the work of the other threads in the load is counted, not just
// this thread's CPU time.
BENCHMARK(LoadLargeStaffFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
