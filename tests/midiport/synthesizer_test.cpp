/*
 * Exercises the Synthesizer in its output modes: File writes a WAV that the test reads back,
 * Manual renders only when render is called, and Device falls back to Null when no driver opens.
 * Timing is measured in rendered frames, not clock time. The file test brackets a note-on between
 * two framesRendered readings and requires the first audible frame within one period of the later
 * one. The manual tests check for silence before a note-on, after reset, with no sound font, and
 * for messages that are not complete channel messages.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>
#include <vector>

#include "platform/midiport/synthesizer.h"
#include "tests/support/polling/wait_until.h"

namespace midiport {
namespace {

using namespace std::chrono_literals;

// Note-on on the first channel, note 60 at velocity 110; kChord adds 64 and 67, and kNoteOff
// releases 60.
constexpr std::uint8_t kNoteOn[] = {0x90, 60, 110};
constexpr std::uint8_t kChord[][3] = {{0x90, 64, 110}, {0x90, 67, 110}};
constexpr std::uint8_t kNoteOff[] = {0x80, 60, 0};
// About -60 dB of full scale; anything quieter counts as silence.
constexpr float kAudible = 1.0F / 1024;

// The stereo frames of a 16-bit WAV file as written by the synthesizer (44-byte header).
std::vector<float> readWavFrames(const std::filesystem::path& path)
{
    // The header is skipped, not parsed, and samples are read little-endian and scaled by 32767
    // into roughly -1 to 1; a file shorter than the header or without the RIFF tag yields no
    // samples.
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
    std::vector<float> samples;
    if (bytes.size() < 44 || std::string(bytes.data(), 4) != "RIFF") {
        return samples;
    }
    // The at + 1 bound drops a trailing odd byte instead of reading past the end.
    for (std::size_t at = 44; at + 1 < bytes.size(); at += 2) {
        const auto value = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                                     static_cast<std::uint8_t>(bytes[at + 1]) << 8);
        samples.push_back(static_cast<float>(value) / 32767.0F);
    }
    return samples;
}

// The first frame holding a sample at or above kAudible, if any.
std::optional<std::int64_t> firstAudibleFrame(const std::vector<float>& interleaved)
{
    for (std::size_t i = 0; i < interleaved.size(); ++i) {
        if (std::fabs(interleaved[i]) >= kAudible) {
            // Samples are interleaved left, right, so sample index 7 lies in frame 3.
            return static_cast<std::int64_t>(i / 2);
        }
    }
    return std::nullopt;
}

SynthOptions optionsFor(AudioOutput output)
{
    SynthOptions options;
    options.output = output;
    return options;
}

::testing::AssertionResult waitForFrames(const Synthesizer& synth, std::int64_t frames)
{
    return waitUntil(std::to_string(frames) + " rendered frames",
                     [&] { return synth.framesRendered() >= frames; });
}

TEST(Synthesizer, RendersNotesToAFileStartingWithinOnePeriodOfTheNoteOn)
{
    // The process id in the name keeps parallel test runs from sharing one file.
    const auto path =
        std::filesystem::temp_directory_path() / ("midiport-synth-" + std::to_string(::getpid()) + ".wav");
    SynthOptions options = optionsFor(AudioOutput::File);
    options.file = path;
    std::int64_t before = 0;
    std::int64_t after = 0;
    int period = 0;
    {
        // The synthesizer lives only in this block, so the file is read after it has been
        // destroyed.
        Synthesizer synth(options);
        ASSERT_EQ(synth.output(), AudioOutput::File);
        ASSERT_TRUE(synth.hasSoundFont());
        period = synth.periodFrames();
        // Waits on the render thread's progress, not on the clock, so a loaded machine only makes
        // the test slower.
        ASSERT_TRUE(waitForFrames(synth, 1));
        // before and after bracket the send, so the note-on reached the synthesizer somewhere in
        // that frame range.
        before = synth.framesRendered();
        synth.send(kNoteOn);
        after = synth.framesRendered();
        for (const auto& note : kChord) {
            synth.send(note);
        }
        // Eight periods of the chord sounding, then two more after the note-off, so the file holds
        // both the onset and the release.
        ASSERT_TRUE(waitForFrames(synth, after + 8 * period));
        synth.send(kNoteOff);
        ASSERT_TRUE(waitForFrames(synth, synth.framesRendered() + 2 * period));
    }
    const auto samples = readWavFrames(path);
    std::filesystem::remove(path);

    ASSERT_GT(before, 0);
    // Frames are samples / 2, and the file must cover at least four periods past the note-on.
    ASSERT_GE(static_cast<std::int64_t>(samples.size() / 2), after + 4 * period);
    const auto start = firstAudibleFrame(samples);
    ASSERT_TRUE(start.has_value()) << "the file is silent";
    EXPECT_GE(*start, before);
    // The onset may be no earlier than the first reading and at most one period after the second:
    // with period 512 and after 3000, frame 3511 passes and 3512 fails.
    EXPECT_LT(*start, after + period);
    float peak = 0;
    for (std::size_t i = static_cast<std::size_t>(*start) * 2; i < samples.size(); ++i) {
        peak = std::max(peak, std::fabs(samples[i]));
    }
    // The peak is taken from the onset onwards, so the chord must reach at least 5 percent of full
    // scale.
    EXPECT_GT(peak, 0.05F);
}

TEST(Synthesizer, RenderedByHandSoundsFromThePeriodAfterTheNoteOn)
{
    Synthesizer synth(optionsFor(AudioOutput::Manual));
    // Two samples per stereo frame.
    const auto periodSamples = static_cast<std::size_t>(synth.periodFrames()) * 2;
    std::vector<float> silence(periodSamples * 3);
    // Three periods with no note sounding must stay below kAudible.
    synth.render(silence);
    EXPECT_FALSE(firstAudibleFrame(silence).has_value());

    synth.send(kNoteOn);
    std::vector<float> sound(periodSamples);
    synth.render(sound);
    const auto start = firstAudibleFrame(sound);
    ASSERT_TRUE(start.has_value());
    EXPECT_LT(*start, synth.periodFrames());
    // Manual render advances framesRendered by the buffer's frame count: three periods plus one.
    EXPECT_EQ(synth.framesRendered(), 4 * synth.periodFrames());
}

TEST(Synthesizer, ResetSilencesSoundingNotes)
{
    Synthesizer synth(optionsFor(AudioOutput::Manual));
    synth.send(kNoteOn);
    std::vector<float> samples(static_cast<std::size_t>(synth.periodFrames()) * 2);
    synth.render(samples);
    // The loop then renders 2 * sampleRate / periodFrames buffers, two seconds; at 44100 and 512
    // that is 172. Only the last buffer is checked.
    synth.reset();
    // The release tail dies away; two seconds later nothing is left.
    for (int i = 0; i < 2 * synth.sampleRate() / synth.periodFrames(); ++i) {
        synth.render(samples);
    }
    EXPECT_FALSE(firstAudibleFrame(samples).has_value());
}

TEST(Synthesizer, OpensSilentWhenTheSoundFontIsMissing)
{
    SynthOptions options = optionsFor(AudioOutput::Manual);
    options.soundFont = "/nonexistent/none.sf2";
    Synthesizer synth(options);
    // A missing file does not stop construction; the synthesizer opens but has nothing to play.
    EXPECT_FALSE(synth.hasSoundFont());
    synth.send(kNoteOn);
    std::vector<float> samples(static_cast<std::size_t>(synth.periodFrames()) * 2);
    synth.render(samples);
    EXPECT_FALSE(firstAudibleFrame(samples).has_value());
}

TEST(Synthesizer, FallsBackToRenderingNothingWhenNoSoundDeviceOpens)
{
    SynthOptions options = optionsFor(AudioOutput::Device);
    options.deviceDrivers = "no-such-driver";
    Synthesizer synth(options);
    // An unknown driver name leaves no device, so the output switches to Null instead of failing.
    EXPECT_EQ(synth.output(), AudioOutput::Null);
    synth.send(kNoteOn);
    // Frames keep advancing with no render call, so rendering goes on without sound hardware.
    EXPECT_TRUE(waitForFrames(synth, 1));
}

TEST(Synthesizer, IgnoresMessagesThatAreNoChannelMessages)
{
    Synthesizer synth(optionsFor(AudioOutput::Manual));
    // A complete system-exclusive message, data bytes with no status, and a note-on status with no
    // data bytes; none of them may start a note.
    const std::uint8_t systemExclusive[] = {0xF0, 0x7E, 0xF7};
    const std::uint8_t dataOnly[] = {0x3C, 0x64};
    const std::uint8_t statusOnly[] = {0x90};
    synth.send(systemExclusive);
    synth.send(dataOnly);
    synth.send(statusOnly);
    std::vector<float> samples(static_cast<std::size_t>(synth.periodFrames()) * 2);
    synth.render(samples);
    EXPECT_FALSE(firstAudibleFrame(samples).has_value());
}

}  // namespace
}  // namespace midiport
