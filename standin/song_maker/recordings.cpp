/*
 * Renders a Score to audio with the built-in synthesizer and encodes it with lame. The score's
 * notes, or a click track, become timed MIDI messages. render sorts them and feeds them to a
 * synthesizer set to Manual output, pulling stereo float samples up to each message's frame, then
 * normalizes the result to 16 bits. writeWave stores those samples as a temporary WAV file, which
 * lame turns into one of the four mp3 files before the WAV is removed.
 */
#include "standin/song_maker/recordings.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "platform/midiport/synthesizer.h"
#include "standin/song_maker/song_midi.h"

extern char** environ;

namespace {

constexpr int kSampleRate = 44100;
constexpr double kTailSeconds = 1.5;
constexpr std::uint8_t kPercussionChannel = 9;

// One MIDI message at a score tick. size is 3 for note messages and 2 for program changes, whose
// third byte is unused.
struct TimedMessage {
    std::uint32_t tick;
    std::array<std::uint8_t, 3> bytes;
    std::size_t size;
};

void addNotes(std::vector<TimedMessage>& messages, const std::vector<ScoreNote>& notes, std::uint8_t channel,
              std::uint8_t velocity)
{
    // Tied notes arrive merged, so a tie sounds as one held note rather than a struck-again one.
    for (const ScoreNote& note : soundingNotes(notes)) {
        const auto pitch = static_cast<std::uint8_t>(note.pitch);
        messages.push_back({note.tick, {static_cast<std::uint8_t>(0x90 | channel), pitch, velocity}, 3});
        messages.push_back(
            {note.tick + note.length, {static_cast<std::uint8_t>(0x80 | channel), pitch, 0}, 3});
    }
}

std::vector<TimedMessage> musicMessages(const Score& score)
{
    // Program 0 for both hands and the score's own program for the accompaniment, all at tick 0
    // ahead of every note.
    std::vector<TimedMessage> messages = {{0, {static_cast<std::uint8_t>(0xC0 | kRightChannel), 0, 0}, 2},
                                          {0, {static_cast<std::uint8_t>(0xC0 | kLeftChannel), 0, 0}, 2},
                                          {0,
                                           {static_cast<std::uint8_t>(0xC0 | kAccompanimentChannel),
                                            static_cast<std::uint8_t>(score.accompanimentProgram), 0},
                                           2}};
    // The velocities set the balance: the right hand is loudest, the left a little softer and the
    // accompaniment softest.
    addNotes(messages, score.right, kRightChannel, 96);
    addNotes(messages, score.left, kLeftChannel, 84);
    addNotes(messages, score.accompaniment, kAccompanimentChannel, 60);
    return messages;
}

std::vector<TimedMessage> clickMessages(const Score& score)
{
    std::vector<TimedMessage> messages;
    // One click per unit of the meter, so 3/4 clicks each quarter, 6/8 each eighth and 2/2 each
    // half.
    const std::uint32_t beat =
        Score::kTicksPerQuarter * 4 / static_cast<std::uint32_t>(score.meterDenominator);
    for (std::uint32_t tick = 0; tick < score.endTick(); tick += beat) {
        // A click on a bar's first tick uses note 81 and the others use note 37. Each click lasts
        // half a beat.
        const bool downbeat = tick % score.barTicks() == 0;
        const std::uint8_t note = downbeat ? 81 : 37;
        messages.push_back({tick, {0x90 | kPercussionChannel, note, 127}, 3});
        messages.push_back({tick + beat / 2, {0x80 | kPercussionChannel, note, 0}, 3});
    }
    return messages;
}

// 16-bit stereo samples of the messages played at `bpm` quarter notes a minute.
std::vector<std::int16_t> render(std::vector<TimedMessage> messages, std::uint32_t endTick, int bpm)
{
    midiport::SynthOptions options;
    options.output = midiport::AudioOutput::Manual;
    options.sampleRate = kSampleRate;
    midiport::Synthesizer synthesizer(options);
    if (!synthesizer.hasSoundFont()) {
        throw std::runtime_error("the synthesizer has no soundfont (" + options.soundFont.string() + ")");
    }
    // Note ends before note starts at one tick, so repeated notes sound again.
    std::stable_sort(messages.begin(), messages.end(), [](const TimedMessage& a, const TimedMessage& b) {
        // Only note-offs (status 0x8n) move ahead of other messages on their tick. The stable sort
        // keeps the tick-0 program changes before the notes, in their inserted order.
        const bool aEnds = (a.bytes[0] & 0xF0) == 0x80;
        const bool bEnds = (b.bytes[0] & 0xF0) == 0x80;
        return a.tick != b.tick ? a.tick < b.tick : aEnds && !bEnds;
    });
    // Frames per tick come from seconds per quarter. At 120 bpm a quarter lasts half a second,
    // which is 22050 frames spread over kTicksPerQuarter ticks.
    const double framesPerTick = kSampleRate * 60.0 / (bpm * static_cast<double>(Score::kTicksPerQuarter));
    const auto frameOf = [&](std::uint32_t tick) {
        return static_cast<std::int64_t>(std::llround(tick * framesPerTick));
    };
    // The buffer runs 1.5 seconds past the last tick so that released notes can fade. floats holds
    // two interleaved channels per frame.
    const std::int64_t total = frameOf(endTick) + static_cast<std::int64_t>(kTailSeconds * kSampleRate);
    std::vector<float> floats(static_cast<std::size_t>(total) * 2);
    std::int64_t done = 0;
    // Renders in blocks of at most 1024 frames up to the given frame. done only grows, so asking
    // for an earlier frame renders nothing.
    const auto renderUntil = [&](std::int64_t frame) {
        while (done < frame) {
            const std::int64_t count = std::min<std::int64_t>(frame - done, 1024);
            synthesizer.render(
                std::span<float>(floats.data() + done * 2, static_cast<std::size_t>(count) * 2));
            done += count;
        }
    };
    for (const TimedMessage& message : messages) {
        // Each message is sent only after audio up to its frame exists, which places it at that
        // sample. The clamp keeps late note-offs from reaching past the buffer.
        renderUntil(std::min(frameOf(message.tick), total));
        synthesizer.send(std::span<const std::uint8_t>(message.bytes.data(), message.size));
    }
    renderUntil(total);
    // The synthesizer plays quietly; the recording is raised to a peak just below full scale.
    float peak = 0.0f;
    for (const float value : floats)
        peak = std::max(peak, std::fabs(value));
    // A silent render keeps gain 1 instead of dividing by zero.
    const float gain = peak > 0.0f ? 0.9f / peak : 1.0f;
    std::vector<std::int16_t> samples(floats.size());
    std::transform(floats.begin(), floats.end(), samples.begin(), [gain](float value) {
        // Clamping after the gain keeps rounding inside the 16-bit range.
        return static_cast<std::int16_t>(std::lround(std::clamp(value * gain, -1.0f, 1.0f) * 32767.0f));
    });
    return samples;
}

void putLittleEndian(std::ofstream& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void writeWave(const std::filesystem::path& path, const std::vector<std::int16_t>& samples)
{
    std::ofstream out(path, std::ios::binary);
    // Two bytes per sample; the sample count already covers both channels.
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size counts everything after this field: the 36 header bytes that follow, plus the
    // data.
    putLittleEndian(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    // A 16-byte format chunk: PCM, 2 channels, the sample rate, byte rate = rate × 2 channels × 2
    // bytes, block align 4 and 16 bits.
    putLittleEndian(out, 16, 4);
    putLittleEndian(out, 1, 2);  // PCM
    putLittleEndian(out, 2, 2);  // stereo
    putLittleEndian(out, kSampleRate, 4);
    putLittleEndian(out, kSampleRate * 4, 4);
    putLittleEndian(out, 4, 2);
    putLittleEndian(out, 16, 2);
    out.write("data", 4);
    putLittleEndian(out, dataBytes, 4);
    for (const std::int16_t sample : samples)
        putLittleEndian(out, static_cast<std::uint16_t>(sample), 2);
    // Stream errors stick, so one check after all writes catches any failed write.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

void encodeMp3(const std::filesystem::path& wave, const std::filesystem::path& mp3)
{
    // posix_spawnp searches PATH for lame. The arguments ask for quiet encoding at 96 kbit/s from
    // the WAV to the mp3.
    std::vector<std::string> arguments = {"lame", "--quiet", "-b", "96", wave.string(), mp3.string()};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int status = 0;
    // A spawn error, a wait error, a death by signal and a nonzero exit all give the same
    // exception.
    if (posix_spawnp(&pid, "lame", nullptr, nullptr, argv.data(), environ) != 0 ||
        ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("lame could not encode " + mp3.string());
    }
}

}  // namespace

void writeRecordings(const Score& score, const std::filesystem::path& folder, const std::string& name)
{
    struct Recording {
        const char* suffix;
        bool clicks;
        int bpm;
    };
    // Two speeds times two sources give the four files, in the same order as kSongFileSuffixes
    // lists the mp3 files.
    for (const Recording& recording :
         {Recording{".mp3", false, score.tempoBpm}, Recording{"slow.mp3", false, kSlowBpm},
          Recording{"t.mp3", true, score.tempoBpm}, Recording{"slowt.mp3", true, kSlowBpm}}) {
        // The WAV sits beside its mp3 with ".wav" appended, as in "odeslow.mp3.wav".
        const std::filesystem::path wave = folder / (name + recording.suffix + ".wav");
        writeWave(wave,
                  render(recording.clicks ? clickMessages(score) : musicMessages(score), score.endTick(),
                         recording.bpm));
        encodeMp3(wave, folder / (name + recording.suffix));
        std::filesystem::remove(wave);
    }
}
