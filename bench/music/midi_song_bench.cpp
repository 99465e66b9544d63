// The song's costs at the sizes of a long score: parsing a 1 MB file of 16 tracks and about
// 200k events into a complete song, parsing real songs (the MIDI files of Debian's
// openttd-openmsx and planetblupi-music-midi packages, when installed), advancing the play cursor
// by one 60 Hz frame, seeking, and the peak heap a parse needs (counted by replacing the global
// allocation functions).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "music/midi_file_reader.h"
#include "platform/os/memory_policy.h"
#include "tests/support/midi_writer/midi_file_writer.h"

namespace {

// liveBytes is the usable size of every block currently held through the replaced operators.
// peakBytes is its high-water mark, which each benchmark resets to the live figure just before a
// parse.
std::atomic<std::int64_t> liveBytes{0};
std::atomic<std::int64_t> peakBytes{0};

void* allocate(std::size_t size)
{
    // A zero-byte request becomes one byte, so that new(0) still gets its own block.
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr)
        throw std::bad_alloc();
    // The usable size is counted, which can be larger than the request, so the figures include the
    // allocator's rounding.
    const std::int64_t live = liveBytes += static_cast<std::int64_t>(malloc_usable_size(memory));
    std::int64_t peak = peakBytes.load();
    // The peak is raised only while live exceeds it. A failed compare_exchange_weak reloads peak,
    // so a concurrent larger peak is never overwritten by a smaller one.
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
    }
    return memory;
}

void release(void* memory)
{
    if (memory == nullptr)
        return;
    // The usable size must be read before free; the block cannot be asked after it is released.
    liveBytes -= static_cast<std::int64_t>(malloc_usable_size(memory));
    std::free(memory);
}

// 1,000,000 / 60 = 16,666.67 microseconds, rounded up.
constexpr std::int64_t FrameMicros = 16667;  // one frame at 60 Hz

// A conductor with tempo and signature changes and 15 tracks of notes with pedal changes: about
// 200k events in about 1 MB (no running status, two-byte delta times).
const std::vector<std::uint8_t>& bigFile()
{
    // Built on first use by a thread-safe static initializer. Its own allocations are counted
    // before any benchmark resets the peak.
    static const std::vector<std::uint8_t> bytes = [] {
        MidiFileWriter writer(480);
        MidiTrackWriter& conductor = writer.addTrack("conductor");
        constexpr std::uint32_t Notes = 6600;
        constexpr std::uint32_t Spacing = 480;  // a quarter note
        // Bars are 1,920 ticks (4 x 480). Bars 0 to 1,649 cover the 6,600 notes, giving 104 tempo
        // changes and 26 signatures.
        for (std::uint32_t bar = 0; bar * 4 < Notes; ++bar) {
            if (bar % 16 == 0)
                conductor.tempo(bar * 1920, 400000 + (bar % 7) * 20000);
            if (bar % 64 == 0)
                conductor.timeSignature(bar * 1920, 4, 2);
        }
        for (std::uint8_t t = 0; t < 15; ++t) {
            MidiTrackWriter& track = writer.addTrack(t % 2 == 0 ? "piano1R" : "piano1L");
            const auto channel = static_cast<std::uint8_t>(t);
            track.programChange(0, static_cast<std::uint8_t>(t * 3), channel);
            for (std::uint32_t i = 0; i < Notes; ++i) {
                // Track t is offset by t ticks, so no two tracks share a tick; track 3's note 10
                // starts at 4,803.
                const std::uint32_t tick = i * Spacing + t;
                // Notes are 200 ticks long, with pitch kept in 36..95 and velocity in 40..119.
                track.note(tick, 200, static_cast<std::uint8_t>(36 + (i * 7 + t) % 60),
                           static_cast<std::uint8_t>(40 + i % 80), channel);
                // Controller 64 changes every 32 notes, alternating between 127 and 0: note 0
                // gives 127, note 32 gives 0, note 64 gives 127.
                if (i % 32 == 0)
                    track.controlChange(tick, 64, i % 64 == 0 ? 127 : 0, channel);
            }
        }
        return writer.bytes();
    }();
    return bytes;
}

// Every MIDI file of the music packages, read into memory once.
const std::vector<std::vector<std::uint8_t>>& realSongs()
{
    static const std::vector<std::vector<std::uint8_t>> songs = [] {
        std::vector<std::filesystem::path> paths;
        for (const char* folder :
             {"/usr/share/games/openttd/baseset/openmsx", "/usr/share/planetblupi/music"}) {
            std::error_code error;
            // The error_code overload yields an empty range for a missing folder, so an absent
            // package contributes no files.
            for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
                if (entry.path().extension() == ".mid")
                    paths.push_back(entry.path());
            }
        }
        // Sorted so every pass parses the files in the same order.
        std::sort(paths.begin(), paths.end());
        std::vector<std::vector<std::uint8_t>> files;
        for (const std::filesystem::path& path : paths) {
            std::ifstream in(path, std::ios::binary);
            files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return files;
    }();
    return songs;
}

std::size_t eventCount(const MidiSong& song)
{
    std::size_t count = 0;
    for (const MidiTrack& track : song.tracks())
        count += track.events().size();
    return count;
}

void BM_ParseSong(benchmark::State& state)
{
    const std::vector<std::uint8_t>& file = bigFile();
    for (auto _ : state) {
        MidiSong song = parseMidiFile(file);
        benchmark::DoNotOptimize(song);
    }
    // The peak is measured on one extra parse outside the timed loop, against the heap already
    // live, so it shows what a parse adds.
    const std::int64_t before = liveBytes.load();
    peakBytes = before;
    const MidiSong song = parseMidiFile(file);
    const double peak = static_cast<double>(peakBytes.load() - before);
    state.counters["file_bytes"] = static_cast<double>(file.size());
    state.counters["events"] = static_cast<double>(eventCount(song));
    state.counters["notes"] = static_cast<double>(song.allNotes().size());
    state.counters["peak_bytes"] = peak;
    // For example, an 8 MB peak on a 1 MB file gives 8.
    state.counters["peak_per_file_byte"] = peak / static_cast<double>(file.size());
    // song is still alive here, so this is the heap the finished song keeps, while peak_bytes is
    // the most it held during the parse.
    state.counters["song_bytes"] = static_cast<double>(liveBytes.load() - before);
}
BENCHMARK(BM_ParseSong)->Unit(benchmark::kMillisecond);

// Twenty passes over every real song; the figures are the slowest and the median pass.
void BM_ParseRealSongs(benchmark::State& state)
{
    const std::vector<std::vector<std::uint8_t>>& songs = realSongs();
    if (songs.empty()) {
        state.SkipWithError("no MIDI files: install openttd-openmsx and planetblupi-music-midi");
        return;
    }
    double bytes = 0;
    for (const std::vector<std::uint8_t>& song : songs)
        bytes += static_cast<double>(song.size());
    std::vector<double> passes;
    double peak = 0;
    double events = 0;
    double notes = 0;
    // Events and notes are counted in one untimed pass before the timed passes.
    for (const std::vector<std::uint8_t>& file : songs) {
        const MidiSong song = parseMidiFile(file);
        events += static_cast<double>(eventCount(song));
        notes += static_cast<double>(song.allNotes().size());
    }
    // Each iteration is one full pass over every file, timed by its own clock, so a single pass
    // can be picked out afterwards.
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const std::vector<std::uint8_t>& file : songs) {
            const std::int64_t before = liveBytes.load();
            peakBytes = before;
            MidiSong song = parseMidiFile(file);
            benchmark::DoNotOptimize(song);
            // Keeps the worst ratio of heap peak to file size of any file in any pass.
            peak = std::max(
                peak, static_cast<double>(peakBytes.load() - before) / static_cast<double>(file.size()));
        }
        passes.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(passes.begin(), passes.end());
    state.counters["files"] = static_cast<double>(songs.size());
    state.counters["file_bytes"] = bytes;
    state.counters["events"] = events;
    state.counters["notes"] = notes;
    // After sorting, back() is the slowest pass, so its rate is the minimum. With 20 passes, index
    // 10 is the upper median.
    state.counters["MBps_min"] = bytes / passes.back() / 1e6;
    state.counters["MBps_median"] = bytes / passes[passes.size() / 2] / 1e6;
    state.counters["peak_per_file_byte"] = peak;
}
BENCHMARK(BM_ParseRealSongs)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_EventsUntilOneFrame(benchmark::State& state)
{
    MidiSong song = parseMidiFile(bigFile());
    song.resetWithOffset(0);
    song.setLoop(0, song.end());
    std::size_t events = 0;
    for (auto _ : state) {
        const std::vector<TrackEvent> due = song.eventsUntil(FrameMicros, Looping::On);
        events += due.size();
        benchmark::DoNotOptimize(due.data());
    }
    // kAvgIterations divides the total by the iteration count; 3,000 events over 1,000 calls shows
    // 3.
    state.counters["events_per_frame"] =
        benchmark::Counter(static_cast<double>(events), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EventsUntilOneFrame)->Unit(benchmark::kMicrosecond);

void BM_SeekToStart(benchmark::State& state)
{
    MidiSong song = parseMidiFile(bigFile());
    song.resetWithOffset(0);
    song.setLoop(0, song.end());
    for (auto _ : state)
        benchmark::DoNotOptimize(song.seek(0));
}
BENCHMARK(BM_SeekToStart)->Unit(benchmark::kMicrosecond);

void BM_SeekToMiddle(benchmark::State& state)
{
    MidiSong song = parseMidiFile(bigFile());
    song.resetWithOffset(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(song.seek(song.end() / 2));
}
BENCHMARK(BM_SeekToMiddle)->Unit(benchmark::kMicrosecond);

}  // namespace

// These replacements route every plain and array new and delete in the process, the benchmark
// library's included, through the counters. The sized deletes must release too.
void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void operator delete(void* memory) noexcept
{
    release(memory);
}
void operator delete[](void* memory) noexcept
{
    release(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    release(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    release(memory);
}

// Songs are read in the game's process, whose heap keeps freed memory for reuse.
int main(int argc, char** argv)
{
    os::keepFreedMemoryForReuse();
    // A custom main is needed so that the heap policy is set before the library reads its flags
    // and runs the benchmarks.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
