/*
 * Tests the mixer that sums PCM voices into interleaved stereo floats, and the null output that
 * pulls from it by the frame clock. Voices are added by id with a looping mode and a volume; mix
 * fills a block and moves every playing voice on. Paused voices only change position through
 * setPosition, and finished voices are collected by takeFinished. markFrame marks where a game
 * frame starts, so changes made during that frame count from the mark even if the output pulled in
 * between. The null output turns clock seconds into whole output frames and carries the fractions
 * over.
 */
#include "platform/stage/internal/audio_mixer.h"
#include "platform/stage/internal/null_audio_output.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace stage {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int kRate = 44100;

// Wraps samples into a shared buffer with its rate and channel count.
std::shared_ptr<const PcmBuffer> sound(int rate, int channels, std::vector<int16_t> samples)
{
    return std::make_shared<const PcmBuffer>(PcmBuffer{rate, channels, std::move(samples)});
}

// Builds a mono buffer that holds one value for the given number of frames.
std::shared_ptr<const PcmBuffer> constant(int frames, int16_t value, int rate = kRate)
{
    return sound(rate, 1, std::vector<int16_t>(static_cast<size_t>(frames), value));
}

std::vector<float> mixFrames(AudioMixer& mixer, int64_t frames)
{
    // Two floats per output frame, left then right.
    std::vector<float> out(static_cast<size_t>(2 * frames));
    mixer.mix(out.data(), frames);
    return out;
}

TEST(AudioMixer, AddsVoicesAtTheirVolumesAndClipsTheSum)
{
    AudioMixer mixer(kRate);
    mixer.add(1, constant(10, 8192), Looping::Once, 1.0f);  // 0.25
    mixer.add(2, sound(kRate, 2, std::vector<int16_t>(20, 0)), Looping::Once, 1.0f);
    mixer.add(3, sound(kRate, 2, {16384, -16384, 16384, -16384, 16384, -16384}), Looping::Once, 0.5f);
    std::vector<float> out = mixFrames(mixer, 1);
    // 8192/32768 = 0.25 on both sides from the mono voice; the stereo voice gives ±0.5 at volume
    // 0.5, so ±0.25.
    EXPECT_THAT(out, ElementsAre(0.25f + 0.25f, 0.25f - 0.25f)) << "mono feeds both sides, stereo keeps them";

    mixer.add(4, constant(10, 32000), Looping::Once, 1.0f);
    mixer.setVolume(3, 7.0f);  // clamps to 1
    out = mixFrames(mixer, 1);
    // Left is 0.25 + 0.977 + 0.5 ≈ 1.73, which clips to 1. Right is 0.25 + 0.977 − 0.5, which
    // stays within range.
    EXPECT_THAT(out, ElementsAre(1.0f, 0.25f + 32000.0f / 32768.0f - 0.5f));
    EXPECT_EQ(mixer.volume(3), 1.0f);
}

TEST(AudioMixer, ResamplesBetweenFramesByTheirRates)
{
    AudioMixer mixer(kRate);
    mixer.add(1, sound(kRate / 2, 1, {0, 1000, 2000, 3000}), Looping::Once, 1.0f);
    std::vector<float> out = mixFrames(mixer, 4);
    const float unit = 1.0f / 32768.0f;
    // At half the output rate each output frame steps half a source frame. Output frame 1 falls
    // between 0 and 1000, so it gives 500, and frame 3 gives 1500.
    EXPECT_FLOAT_EQ(out[2], 500 * unit);
    EXPECT_FLOAT_EQ(out[6], 1500 * unit);
    // Four output frames cover two source frames, which is 2/22050 s.
    EXPECT_DOUBLE_EQ(mixer.position(1), 2.0 / (kRate / 2));
}

TEST(AudioMixer, ReportsASoundThatEndsAndForgetsIt)
{
    AudioMixer mixer(kRate);
    mixer.add(5, constant(100, 1000), Looping::Once, 1.0f);
    mixer.add(6, constant(150, 1000), Looping::Once, 1.0f);
    mixer.add(7, constant(100, 1000), Looping::Forever, 1.0f);
    std::vector<float> out = mixFrames(mixer, 100);
    EXPECT_THAT(mixer.takeFinished(), ElementsAre(5)) << "ending exactly at the block's end counts";
    EXPECT_FALSE(mixer.has(5));
    EXPECT_LT(mixer.position(5), 0.0);

    out = mixFrames(mixer, 100);
    EXPECT_THAT(mixer.takeFinished(), ElementsAre(6));
    // Frame 49 still sums voices 6 and 7; from frame 50 only the looping voice is left.
    EXPECT_FLOAT_EQ(out[2 * 49], 2000.0f / 32768.0f);
    EXPECT_FLOAT_EQ(out[2 * 50], 1000.0f / 32768.0f) << "the ended sound adds nothing after its end";
    EXPECT_TRUE(mixer.has(7)) << "a looping sound never ends";
    // After 200 frames the 100-frame looping voice has wrapped back to 0.
    EXPECT_DOUBLE_EQ(mixer.position(7), 0.0);
    mixFrames(mixer, 30);
    EXPECT_DOUBLE_EQ(mixer.position(7), 30.0 / kRate);
    EXPECT_THAT(mixer.takeFinished(), IsEmpty());
}

TEST(AudioMixer, MovesAPausedSoundWithoutPlayingIt)
{
    AudioMixer mixer(kRate);
    mixer.add(1, sound(kRate, 1, {0, 100, 200, 300, 400, 500}), Looping::Once, 1.0f);
    mixer.setPaused(1, true);
    std::vector<float> out = mixFrames(mixer, 3);
    // A paused voice adds silence and keeps its position.
    EXPECT_THAT(out, ElementsAre(0, 0, 0, 0, 0, 0));
    EXPECT_DOUBLE_EQ(mixer.position(1), 0.0);

    EXPECT_TRUE(mixer.setPosition(1, 4.0 / kRate));
    mixFrames(mixer, 3);
    EXPECT_DOUBLE_EQ(mixer.position(1), 4.0 / kRate);
    mixer.markFrame();  // a new frame: what follows starts here
    mixer.setPaused(1, false);
    out = mixFrames(mixer, 1);
    // The seek to frame 4 holds after unpausing, so the first frame played is the sample 400.
    EXPECT_FLOAT_EQ(out[0], 400.0f / 32768.0f);

    // A negative value, the end itself at frame 6, anything past it and NaN are all refused.
    for (double bad : {-0.001, 6.0 / kRate, 10.0, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_FALSE(mixer.setPosition(1, bad)) << bad;
    EXPECT_FALSE(mixer.setPosition(99, 0.0));
    // One frame played from 4 leaves the voice at 5.
    EXPECT_DOUBLE_EQ(mixer.position(1), 5.0 / kRate);
}

TEST(AudioMixer, AppliesTheChangesOfOneFrameTogetherWhateverTheOutputPulledBetween)
{
    AudioMixer mixer(kRate);
    mixer.add(1, constant(kRate, 1000), Looping::Once, 1.0f);
    mixer.add(2, constant(kRate, 1000), Looping::Once, 1.0f);
    mixer.setPaused(1, true);
    mixer.setPaused(2, true);
    mixFrames(mixer, 300);
    mixer.markFrame();
    mixer.setPaused(1, false);
    mixFrames(mixer, 512);  // the output's thread pulls between the two calls
    mixer.setPaused(2, false);
    mixFrames(mixer, 512);
    // Voice 2 was unpaused after the first 512-frame pull. It counts from the mark all the same,
    // so both voices reach 1024.
    EXPECT_DOUBLE_EQ(mixer.position(1), 1024.0 / kRate);
    EXPECT_DOUBLE_EQ(mixer.position(2), 1024.0 / kRate);

    // With no markFrame for 8820 frames, the next change takes effect now instead of at the old
    // mark, so the seek to 0.5 reads back exactly.
    mixFrames(mixer, kRate / 5);  // no frames run: the mark is stale, changes count from now
    EXPECT_TRUE(mixer.setPosition(1, 0.5));
    EXPECT_DOUBLE_EQ(mixer.position(1), 0.5);
}

TEST(NullAudioOutput, ConsumesTheFramesOfTheClockCarryingFractions)
{
    AudioMixer mixer(kRate);
    NullAudioOutput output(mixer);
    for (int frame = 0; frame < 60; ++frame)
        output.advance(1.0 / 60.0);
    // Sixty frames of 1/60 s consume exactly one second of 44100 frames.
    EXPECT_EQ(output.consumedFrames(), kRate);
    output.advance(0.5 / kRate);
    output.advance(0.5 / kRate);
    // Two half-frame advances carry over into one whole frame; a negative advance is ignored.
    EXPECT_EQ(output.consumedFrames(), kRate + 1);
    output.advance(-1.0);
    EXPECT_EQ(output.consumedFrames(), kRate + 1);
}

TEST(NullAudioOutput, KeepsPositionsWithTheConsumedFramesOverTenMinutes)
{
    // 8 kHz against 44.1 kHz gives a step that no binary fraction holds; frames of 16 ms do not
    // divide into whole output frames either.
    constexpr int kSourceRate = 8000;
    AudioMixer mixer(kRate);
    NullAudioOutput output(mixer);
    // Both buffers last 605 s, so neither ends within the 600 s run.
    mixer.add(1, constant(kSourceRate * 605, 100, kSourceRate), Looping::Once, 1.0f);
    mixer.add(2, constant(kRate * 605, 100), Looping::Once, 1.0f);
    // 37500 frames of 16 ms make 600 s.
    for (int frame = 0; frame < 37500; ++frame)
        output.advance(0.016);
    const double consumedSeconds = static_cast<double>(output.consumedFrames()) / kRate;
    EXPECT_NEAR(consumedSeconds, 600.0, 1.0 / kRate);
    EXPECT_NEAR(mixer.position(1), consumedSeconds, 0.005);
    EXPECT_NEAR(mixer.position(2), consumedSeconds, 0.005);
    EXPECT_NEAR(mixer.position(1), mixer.position(2), 1e-6) << "two sounds stay in step";
}

}  // namespace
}  // namespace stage
