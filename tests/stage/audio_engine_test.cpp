/*
 * Tests AudioEngine's public calls against real sound files written once per suite into a scratch
 * folder. By default the engine plays on a null output whose positions follow the director's frame
 * clock, so tickFrames gives exact times. The tests cover ids, invalid ids, load failures and
 * their log lines, pause and seek, finish callbacks, search paths, uncaching and volume. Two tests
 * set environment variables to pick an SDL output, once with a dummy driver and once with a
 * missing one. TearDown ends the engine after each test, so no sound carries into the next.
 */
#include "platform/stage/audio_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "platform/stage/file_utils.h"
#include "platform/stage/log.h"
#include "tests/stage/sound_files.h"
#include "tests/stage/stage_fixture.h"

namespace stage {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace stage::testing;

// Sound files written once for the whole suite: a three-second accompaniment as mp3, a click
// track and a short click as WAV at other rates.
class AudioEngineTest : public StageTest {
protected:
    static void SetUpTestSuite()
    {
        // The mp3 is encoded from the WAV; mp3Made_ records whether that worked, and the tests
        // that need the mp3 assert it first.
        folder_ = std::make_unique<ScratchFolder>();
        writeWav(*folder_ / "accompaniment.wav", 44100, 2, sine(44100, 2, 3.0, 220.0));
        mp3Made_ = encodeMp3(*folder_ / "accompaniment.wav", *folder_ / "accompaniment.mp3");
        writeWav(*folder_ / "clicks.wav", 22050, 1, sine(22050, 1, 3.0, 880.0));
        writeWav(*folder_ / "click.wav", 48000, 1, sine(48000, 1, 0.1, 1760.0));
    }
    static void TearDownTestSuite() { folder_.reset(); }
    void TearDown() override
    {
        // Ends the engine before the stage fixture tears down, so each test starts with no sounds.
        AudioEngine::end();
        StageTest::TearDown();
    }

    static std::string path(const std::string& name) { return (*folder_ / name).string(); }

    static std::unique_ptr<ScratchFolder> folder_;
    static bool mp3Made_;
};
std::unique_ptr<ScratchFolder> AudioEngineTest::folder_;
bool AudioEngineTest::mp3Made_ = false;

TEST_F(AudioEngineTest, PlaysOnTheNullOutputWhenHeadless)
{
    EXPECT_EQ(AudioEngine::getOutputName(), "null");
}

TEST_F(AudioEngineTest, GivesFreshPositiveIdsAndTreatsOthersAsInvalid)
{
    const int first = AudioEngine::play2d(path("click.wav"));
    const int second = AudioEngine::play2d(path("click.wav"));
    EXPECT_GE(first, 1);
    EXPECT_EQ(second, first + 1);
    AudioEngine::stop(first);
    AudioEngine::end();
    // Ids keep counting up across end(), so an id from before end() can never name a new sound.
    EXPECT_GT(AudioEngine::play2d(path("click.wav")), second) << "ids are not reused after end()";

    // 0 and negative ids, a stopped sound's id and an id never given must all read back as
    // negative times or false. Commands on them must do nothing.
    for (int invalid : {0, first, -1, 9999}) {
        EXPECT_LT(AudioEngine::getCurrentTime(invalid), 0.0) << invalid;
        EXPECT_LT(AudioEngine::getDuration(invalid), 0.0) << invalid;
        EXPECT_FALSE(AudioEngine::setCurrentTime(invalid, 0.0)) << invalid;
        EXPECT_FALSE(AudioEngine::isPaused(invalid)) << invalid;
        AudioEngine::pause(invalid);
        AudioEngine::resume(invalid);
        AudioEngine::setVolume(invalid, 1.0f);
        AudioEngine::stop(invalid);
    }
}

TEST_F(AudioEngineTest, RefusesFilesItCannotReadWithTheirName)
{
    // A RIFF header followed by junk, so the file exists but cannot be decoded.
    writeFile(*folder_ / "broken.wav", "RIFF\x10\0\0\0WAVEjunk");
    std::vector<std::string> lines;
    // Log lines are captured, and the previous sink is put back before the checks.
    LogSink previous = setLogSink([&lines](const std::string& line) { lines.push_back(line); });
    EXPECT_EQ(AudioEngine::play2d(path("missing.mp3")), AudioEngine::INVALID_AUDIO_ID);
    EXPECT_FALSE(AudioEngine::preload(path("broken.wav")));
    setLogSink(previous);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[0], HasSubstr("missing.mp3"));
    EXPECT_THAT(lines[1], HasSubstr("broken.wav"));
}

TEST_F(AudioEngineTest, PositionsFollowTheDirectorClockExactly)
{
    ASSERT_TRUE(mp3Made_);
    const int accompaniment = AudioEngine::play2d(path("accompaniment.mp3"));
    const int clicks = AudioEngine::play2d(path("clicks.wav"));
    EXPECT_DOUBLE_EQ(AudioEngine::getCurrentTime(accompaniment), 0.0);
    // Four frames of 0.25 s move the null output by exactly 1 s.
    tickFrames(4, 0.25f);
    EXPECT_DOUBLE_EQ(AudioEngine::getCurrentTime(accompaniment), 1.0);
    EXPECT_DOUBLE_EQ(AudioEngine::getCurrentTime(clicks), 1.0);
    // The mp3's length is checked only to within 0.01 s, while the WAV's is exact.
    EXPECT_NEAR(AudioEngine::getDuration(accompaniment), 3.0, 0.01);
    EXPECT_DOUBLE_EQ(AudioEngine::getDuration(clicks), 3.0);
}

TEST_F(AudioEngineTest, KeepsTwoSoundsInStepThroughPauseAndSeek)
{
    ASSERT_TRUE(mp3Made_);
    // The games' start: both silent, paused, at 0; later moved together and resumed.
    const int accompaniment = AudioEngine::play2d(path("accompaniment.mp3"), false, 0.0f);
    const int clicks = AudioEngine::play2d(path("clicks.wav"), false, 0.0f);
    for (int id : {accompaniment, clicks}) {
        AudioEngine::selfPause(id);
        EXPECT_TRUE(AudioEngine::setCurrentTime(id, 0.0));
    }
    tickFrames(30);
    EXPECT_DOUBLE_EQ(AudioEngine::getCurrentTime(accompaniment), 0.0) << "paused sounds stand still";
    for (int id : {accompaniment, clicks})
        EXPECT_TRUE(AudioEngine::setCurrentTime(id, 1.2));
    EXPECT_DOUBLE_EQ(AudioEngine::getCurrentTime(clicks), 1.2) << "a move while paused shows at once";
    for (int id : {accompaniment, clicks}) {
        AudioEngine::selfResume(id);
        AudioEngine::setVolume(id, 1.0f);
    }
    tickFrames(2, 0.25f);
    // The 1.2 s seek plus two frames of 0.25 s gives 1.7 for both.
    EXPECT_NEAR(AudioEngine::getCurrentTime(accompaniment), 1.7, 1e-9);
    EXPECT_NEAR(AudioEngine::getCurrentTime(clicks), 1.7, 1e-9);
    // The clicks last 3.0 s, so a position at 3.0 or below 0 is refused, and the current position
    // stays as it was.
    EXPECT_FALSE(AudioEngine::setCurrentTime(clicks, 3.0)) << "the end is outside the sound";
    EXPECT_FALSE(AudioEngine::setCurrentTime(clicks, -0.5));
    EXPECT_NEAR(AudioEngine::getCurrentTime(clicks), 1.7, 1e-9);
}

TEST_F(AudioEngineTest, CallsTheFinishCallbackInTheFrameTheSoundEnds)
{
    std::vector<std::pair<int, std::string>> finished;
    std::vector<bool> inFrame;
    auto onFinish = [&](int id, const std::string& filePath) {
        finished.emplace_back(id, filePath);
        inFrame.push_back(director->isInFrame());
    };
    const int click = AudioEngine::play2d(path("click.wav"));
    const int stopped = AudioEngine::play2d(path("click.wav"));
    const int looping = AudioEngine::play2d(path("click.wav"), true);
    for (int id : {click, stopped, looping})
        AudioEngine::setFinishCallback(id, onFinish);
    AudioEngine::stop(stopped);
    // Five frames cover 5/60 ≈ 0.083 s; the sixth reaches 0.1 s.
    tickFrames(5);  // 0.1 s of sound ends in the sixth frame of 1/60 s
    EXPECT_TRUE(finished.empty());
    tickFrames(1);
    EXPECT_THAT(finished, ElementsAre(std::make_pair(click, path("click.wav"))));
    // The callback runs while the director is inside a frame.
    EXPECT_THAT(inFrame, ElementsAre(true));
    // Once finished, the click's id is no longer valid.
    EXPECT_LT(AudioEngine::getCurrentTime(click), 0.0);
    tickFrames(30);
    EXPECT_EQ(finished.size(), 1u) << "neither a stopped nor a looping sound finishes";
    EXPECT_GE(AudioEngine::getCurrentTime(looping), 0.0);
}

TEST_F(AudioEngineTest, FindsSoundsInTheResourceSearchPaths)
{
    FileUtils* files = FileUtils::getInstance();
    const std::vector<std::string> searchPaths = files->getSearchPaths();
    // The trailing slash lets a bare file name be joined onto the folder.
    files->addSearchPath(folder_->path().string() + "/");
    std::vector<std::pair<int, std::string>> finished;
    const int click = AudioEngine::play2d("click.wav");
    AudioEngine::setFinishCallback(click,
                                   [&](int id, const std::string& name) { finished.emplace_back(id, name); });
    tickFrames(6);
    // The callback receives the name exactly as passed to play2d, not the resolved path.
    EXPECT_THAT(finished, ElementsAre(std::make_pair(click, std::string("click.wav")))) << "named as given";
    const int looping = AudioEngine::play2d(path("click.wav"), true);
    AudioEngine::uncache("click.wav");  // the same file as the full path
    EXPECT_LT(AudioEngine::getCurrentTime(looping), 0.0);
    // Restores the search paths so later tests do not find files in this folder.
    files->setSearchPaths(searchPaths);
}

TEST_F(AudioEngineTest, UncachingAFileStopsItsSounds)
{
    ASSERT_TRUE(AudioEngine::preload(path("click.wav")));
    const int click = AudioEngine::play2d(path("click.wav"), true);
    const int clicks = AudioEngine::play2d(path("clicks.wav"), true);
    AudioEngine::setVolume(clicks, 4.0f);
    // The volume is clamped to at most 1.
    EXPECT_EQ(AudioEngine::getVolume(clicks), 1.0f);
    AudioEngine::uncache(path("click.wav"));
    EXPECT_LT(AudioEngine::getCurrentTime(click), 0.0);
    // Uncaching one file stops only the sounds of that file.
    EXPECT_GE(AudioEngine::getCurrentTime(clicks), 0.0);
    AudioEngine::uncacheAll();
    EXPECT_LT(AudioEngine::getCurrentTime(clicks), 0.0);
}

// Sets environment variables for one scope and restores them.
class ScopedEnvironment {
public:
    // For each name, remembers the previous value, or nullopt if it was unset, then overwrites it.
    ScopedEnvironment(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        for (const auto& [name, value] : values) {
            const char* before = std::getenv(name);
            saved_.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
            ::setenv(name, value, 1);
        }
    }
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : saved_)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(AudioEngineTest, PlaysThroughSdlAudioOnItsOwnThread)
{
    // KV_AUDIO_OUTPUT selects the SDL output, and SDL's dummy driver lets it open without a sound
    // device.
    ScopedEnvironment environment{{"KV_AUDIO_OUTPUT", "sdl2"}, {"SDL_AUDIODRIVER", "dummy"}};
    const int clicks = AudioEngine::play2d(path("clicks.wav"), true);
    // The output name is checked after the first play.
    ASSERT_EQ(AudioEngine::getOutputName(), "sdl2");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The SDL output advances on its own thread, so the loop polls wall time every 10 ms and gives
    // up after 5 s.
    while (AudioEngine::getCurrentTime(clicks) < 0.2 && std::chrono::steady_clock::now() < until) {
        director->tick(1.0f / 60);  // the frame clock does not move an SDL output
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GE(AudioEngine::getCurrentTime(clicks), 0.2);
}

TEST_F(AudioEngineTest, FallsBackToTheNullOutputWithoutASoundDevice)
{
    ScopedEnvironment environment{{"KV_AUDIO_OUTPUT", "sdl2"}, {"SDL_AUDIODRIVER", "no-such-driver"}};
    std::vector<std::string> lines;
    LogSink previous = setLogSink([&lines](const std::string& line) { lines.push_back(line); });
    // The unknown driver makes SDL fail to open, so the engine falls back to null output and logs
    // once.
    const int clicks = AudioEngine::play2d(path("clicks.wav"));
    setLogSink(previous);
    EXPECT_EQ(AudioEngine::getOutputName(), "null");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr("sounds play silently"));
    tickFrames(2, 0.25f);
    // Back on the null output, positions follow the frame clock again: 2 × 0.25 s gives 0.5.
    EXPECT_DOUBLE_EQ(AudioEngine::getCurrentTime(clicks), 0.5);
}

}  // namespace
}  // namespace stage
