/*
 * Tests the conversion of sound file bytes into 16-bit PCM: decodeWav runs on RIFF/WAVE images
 * built in memory by wavImage, and loadSoundFile runs on files written to a scratch folder,
 * including an mp3 produced by the external lame encoder. Each result is a PcmLoad whose pcm is
 * set on success and whose error holds a reason on failure, and the tests check both outcomes.
 */
#include "platform/stage/internal/pcm_buffer.h"
#include "tests/stage/sound_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

namespace stage {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace stage::testing;

std::span<const uint8_t> bytesOf(const std::string& text)
{
    // Views the string's bytes without copying them, so the string must outlive the span.
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(WavDecoder, ReadsSixteenBitStereoFramesUnchanged)
{
    const std::string image = wavImage(22050, 2, 16, samples16({1, -1, 32767, -32768, 1000, -1000}));
    PcmLoad load = decodeWav(bytesOf(image));
    ASSERT_TRUE(load.pcm) << load.error;
    EXPECT_EQ(load.pcm->sampleRate, 22050);
    EXPECT_EQ(load.pcm->channels, 2);
    // Six interleaved samples over two channels make three frames.
    EXPECT_EQ(load.pcm->frameCount(), 3);
    EXPECT_THAT(load.pcm->samples, ElementsAre(1, -1, 32767, -32768, 1000, -1000));
}

TEST(WavDecoder, ConvertsEveryEncodingToSixteenBits)
{
    auto floatBytes = [](float value) {
        std::string out(4, '\0');
        std::memcpy(out.data(), &value, 4);
        return out;
    };
    struct Case {
        const char* name;
        int bits;
        int encoding;
        std::string sampleBytes;
        int16_t expected;
    };
    // 8-bit samples are unsigned with 0x80 as zero, so 0xC0 becomes 0x40 shifted up a byte,
    // 0x4000. For 24 and 32 bits the top two little-endian bytes are kept: 11 34 12 gives 0x1234,
    // and 11 22 00 C0 gives 0xC000. Float 0.5 scales to 16384, 3.0 clips to 32767, and NaN becomes
    // 0.
    const Case cases[] = {
        {"8-bit unsigned", 8, 1, std::string(1, '\xC0'), 0x4000},
        {"8-bit midpoint is silence", 8, 1, std::string(1, '\x80'), 0},
        {"24-bit keeps the upper bytes", 24, 1, std::string("\x11\x34\x12", 3), 0x1234},
        {"32-bit keeps the upper bytes", 32, 1, std::string("\x11\x22\x00\xC0", 4),
         static_cast<int16_t>(0xC000)},
        {"float half scale", 32, 3, floatBytes(0.5f), 16384},
        {"float beyond full scale clips", 32, 3, floatBytes(3.0f), 32767},
        {"float not a number is silence", 32, 3, floatBytes(std::nanf("")), 0},
    };
    for (const Case& item : cases) {
        PcmLoad load = decodeWav(bytesOf(wavImage(8000, 1, item.bits, item.sampleBytes, item.encoding)));
        ASSERT_TRUE(load.pcm) << item.name << ": " << load.error;
        EXPECT_THAT(load.pcm->samples, ElementsAre(item.expected)) << item.name;
    }
}

TEST(WavDecoder, KeepsTheWholeFramesOfACutDataChunk)
{
    // Two 16-bit channels make four-byte frames. The cut leaves nine of the twelve data bytes the
    // header declares, so two whole frames, samples 1 to 4, remain.
    std::string image = wavImage(8000, 2, 16, samples16({1, 2, 3, 4, 5, 6}));
    image.resize(image.size() - 3);  // the last frame loses three of its four bytes
    PcmLoad load = decodeWav(bytesOf(image));
    ASSERT_TRUE(load.pcm) << load.error;
    EXPECT_THAT(load.pcm->samples, ElementsAre(1, 2, 3, 4));
}

TEST(WavDecoder, RefusesBrokenAndUnsupportedFilesWithAReason)
{
    const std::string good = wavImage(8000, 1, 16, samples16({1, 2}));
    std::string withoutFormat = good;
    // In wavImage's fixed layout, offset 12 holds the "fmt " chunk id and offset 36 holds the
    // "data" id, so each replacement hides one chunk.
    withoutFormat.replace(12, 4, "junk");
    std::string withoutData = good;
    withoutData.replace(36, 4, "list");
    struct Case {
        std::string image;
        const char* reason;
    };
    // The second image is a RIFF file of another form type. The 30-byte cut stops inside the
    // format fields. Twelve-bit samples and encoding 2 are both refused, as are six channels and a
    // zero rate.
    const Case cases[] = {
        {"", "not a RIFF/WAVE"},
        {"RIFF\x04\0\0\0AVI ", "not a RIFF/WAVE"},
        {good.substr(0, 30), "cut short"},
        {withoutFormat, "without a format chunk"},
        {withoutData, "without a data chunk"},
        {wavImage(8000, 1, 12, "\x01\x02"), "unsupported WAVE encoding"},
        {wavImage(8000, 1, 16, "\x01\x02", 2), "unsupported WAVE encoding"},
        {wavImage(8000, 6, 16, std::string(12, '\0')), "channel count"},
        {wavImage(0, 1, 16, "\x01\x02"), "sample rate"},
    };
    for (const Case& item : cases) {
        PcmLoad load = decodeWav(bytesOf(item.image));
        EXPECT_FALSE(load.pcm);
        EXPECT_THAT(load.error, HasSubstr(item.reason));
    }
}

TEST(Mp3Decoder, DecodesWhatLameEncodedAtItsLengthAndRate)
{
    ScratchFolder folder;
    writeWav(folder / "tone.wav", 44100, 1, sine(44100, 1, 1.0, 440.0));
    ASSERT_TRUE(encodeMp3(folder / "tone.wav", folder / "tone.mp3"));
    PcmLoad load = loadSoundFile((folder / "tone.mp3").string());
    ASSERT_TRUE(load.pcm) << load.error;
    EXPECT_EQ(load.pcm->sampleRate, 44100);
    EXPECT_EQ(load.pcm->channels, 1);
    // The encoder's delay and padding are trimmed, so the length is the source's.
    EXPECT_NEAR(load.pcm->duration(), 1.0, 0.01);
    int16_t peak = 0;
    for (int16_t sample : load.pcm->samples)
        peak = std::max<int16_t>(peak, sample);
    // A sine of amplitude 0.5 peaks near 0.5 × 32767 ≈ 16384; the wide tolerance allows for the
    // lossy encoding.
    EXPECT_NEAR(peak, 16384, 2000);
}

TEST(SoundFile, ReportsMissingAndUndecodableFilesByName)
{
    ScratchFolder folder;
    // 5000 copies of one byte do not decode as mp3; each error must name the file that failed.
    writeFile(folder / "noise.mp3", std::string(5000, '\x5A'));
    for (const char* name : {"missing.wav", "noise.mp3"}) {
        PcmLoad load = loadSoundFile((folder / name).string());
        EXPECT_FALSE(load.pcm);
        EXPECT_THAT(load.error, HasSubstr(name));
    }
}

}  // namespace
}  // namespace stage
