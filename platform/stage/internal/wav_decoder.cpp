// RIFF/WAVE reader. Every read goes through a bounds-checked cursor so that a cut or lying
// file ends in an error, never in a read past the buffer.
#include "platform/stage/internal/pcm_buffer.h"

#include "platform/os/byte_cursor.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace stage {
namespace {

using os::ByteCursor;

// Compares the first four bytes. Every caller passes a span of exactly four bytes from
// readSpan(4).
bool hasTag(std::span<const uint8_t> part, const char* tag)
{
    return std::memcmp(part.data(), tag, 4) == 0;
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// Holds the fields of a fmt chunk that the decoder uses; the byte rate is read past and dropped.
struct WavFormat {
    uint16_t code = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
};

// Needs the 16 bytes of the basic fmt layout. For the extensible form, code becomes the
// sub-format's code, so an extensible 16-bit PCM file decodes as plain PCM.
std::optional<WavFormat> readFormat(std::span<const uint8_t> chunk)
{
    ByteCursor cursor(chunk);
    WavFormat format;
    auto code = cursor.readLittleEndian<uint16_t>();
    auto channels = cursor.readLittleEndian<uint16_t>();
    auto rate = cursor.readLittleEndian<uint32_t>();
    bool bytesPerSecond = cursor.readSpan(4).has_value();
    auto blockAlign = cursor.readLittleEndian<uint16_t>();
    auto bits = cursor.readLittleEndian<uint16_t>();
    if (!code || !channels || !rate || !bytesPerSecond || !blockAlign || !bits)
        return std::nullopt;
    format = WavFormat{*code, *channels, *rate, *blockAlign, *bits};
    if (format.code == kFormatExtensible) {
        // cbSize, valid bits, channel mask, then the sub-format GUID whose first two bytes are the code.
        if (!cursor.readSpan(8))
            return std::nullopt;
        auto subFormat = cursor.readLittleEndian<uint16_t>();
        if (!subFormat)
            return std::nullopt;
        format.code = *subFormat;
    }
    return format;
}

// Converts one little-endian sample to signed 16 bits. sample holds bitsPerSample / 8 bytes, a
// size decodeWav checks against the format before calling.
int16_t toSample16(std::span<const uint8_t> sample, const WavFormat& format)
{
    if (format.code == kFormatFloat) {
        uint32_t raw = static_cast<uint32_t>(sample[0]) | (static_cast<uint32_t>(sample[1]) << 8) |
            (static_cast<uint32_t>(sample[2]) << 16) | (static_cast<uint32_t>(sample[3]) << 24);
        float value = std::bit_cast<float>(raw);
        if (!std::isfinite(value))
            return 0;
        // Floats are clamped to [-1, 1] and scaled by 32767, and NaN and infinities become
        // silence. Example: 0.5 gives lround(16383.5) = 16384, and 2.0 gives 32767.
        return static_cast<int16_t>(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
    }
    switch (format.bitsPerSample) {
    case 8:
        // 8-bit WAVE samples are unsigned around 128, so 255 becomes 127 << 8 = 32512 and 0
        // becomes -32768.
        return static_cast<int16_t>((static_cast<int>(sample[0]) - 128) << 8);
    // Wider samples keep their two most significant bytes.
    case 16:
        return static_cast<int16_t>(sample[0] | (sample[1] << 8));
    case 24:
        return static_cast<int16_t>(sample[1] | (sample[2] << 8));
    // Only 32-bit integer PCM gets here, after decodeWav's checks.
    default:
        return static_cast<int16_t>(sample[2] | (sample[3] << 8));
    }
}

}  // namespace

PcmLoad decodeWav(std::span<const uint8_t> bytes)
{
    ByteCursor cursor(bytes);
    auto riff = cursor.readSpan(4);
    bool riffSize = cursor.readSpan(4).has_value();
    auto wave = cursor.readSpan(4);
    if (!riff || !riffSize || !wave || !hasTag(*riff, "RIFF") || !hasTag(*wave, "WAVE"))
        return PcmLoad::failure("not a RIFF/WAVE file");

    std::optional<WavFormat> format;
    std::optional<std::span<const uint8_t>> data;
    // At least eight bytes remain, so the tag and size reads below cannot fail and are
    // dereferenced directly. A later chunk with the same tag replaces an earlier one.
    while (cursor.remaining() >= 8) {
        auto tag = *cursor.readSpan(4);
        uint32_t size = *cursor.readLittleEndian<uint32_t>();
        // A cut data chunk keeps the frames that are there; any other cut chunk is an error.
        size_t available = std::min<size_t>(size, cursor.remaining());
        if (hasTag(tag, "data")) {
            data = cursor.readSpan(available);
        } else if (available < size) {
            return PcmLoad::failure("WAVE chunk cut short");
        } else if (hasTag(tag, "fmt ")) {
            format = readFormat(*cursor.readSpan(size));
            if (!format)
                return PcmLoad::failure("WAVE format chunk too short");
        } else {
            cursor.skipAtMost(size);
        }
        if (size % 2 == 1)
            cursor.skipAtMost(1);  // chunks are padded to even sizes
    }
    if (!format)
        return PcmLoad::failure("WAVE file without a format chunk");
    if (!data)
        return PcmLoad::failure("WAVE file without a data chunk");

    // Accepted encodings are integer PCM of 8, 16, 24 or 32 bits and 32-bit float, in mono or
    // stereo.
    bool integerPcm = format->code == kFormatPcm &&
        (format->bitsPerSample == 8 || format->bitsPerSample == 16 || format->bitsPerSample == 24 ||
         format->bitsPerSample == 32);
    bool floatPcm = format->code == kFormatFloat && format->bitsPerSample == 32;
    if (!integerPcm && !floatPcm)
        return PcmLoad::failure("unsupported WAVE encoding " + std::to_string(format->code) + " with " +
                                std::to_string(format->bitsPerSample) + " bits");
    if (format->channels != 1 && format->channels != 2)
        return PcmLoad::failure("unsupported WAVE channel count " + std::to_string(format->channels));
    if (format->sampleRate == 0 || format->sampleRate > 384000)
        return PcmLoad::failure("unsupported WAVE sample rate " + std::to_string(format->sampleRate));
    size_t sampleBytes = format->bitsPerSample / 8u;
    // This check makes every frame exactly channels samples of sampleBytes each, so the subspans
    // below stay inside the data. Example: 16-bit stereo needs a block of 4.
    if (format->blockAlign != sampleBytes * format->channels)
        return PcmLoad::failure("WAVE block size does not match its format");

    PcmBuffer pcm;
    pcm.sampleRate = static_cast<int>(format->sampleRate);
    pcm.channels = format->channels;
    // Trailing bytes short of a whole frame are dropped, so 10 data bytes of 4-byte frames give 2
    // frames. Samples stay interleaved in file order.
    size_t frames = data->size() / format->blockAlign;
    pcm.samples.reserve(frames * pcm.channels);
    for (size_t index = 0; index < frames * pcm.channels; ++index)
        pcm.samples.push_back(toSample16(data->subspan(index * sampleBytes, sampleBytes), *format));
    return PcmLoad{std::move(pcm), {}};
}

}  // namespace stage
