// Decoded sound held in memory: interleaved signed 16-bit frames of one or two channels.
// The decoders produce it, the mixer reads it; a loaded sound is shared read-only between the
// cache and every voice that plays it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace stage {

struct PcmBuffer {
    int sampleRate = 0;
    int channels = 0;              // 1 or 2
    std::vector<int16_t> samples;  // frameCount() * channels values

    int64_t frameCount() const { return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0; }
    double duration() const { return sampleRate > 0 ? static_cast<double>(frameCount()) / sampleRate : 0.0; }
};

// Result of a decoder: the sound, or why there is none.
struct [[nodiscard]] PcmLoad {
    std::optional<PcmBuffer> pcm;
    std::string error;  // set when pcm is empty

    static PcmLoad failure(std::string why) { return PcmLoad{std::nullopt, std::move(why)}; }
};

// RIFF/WAVE: integer PCM of 8, 16, 24 or 32 bits and 32-bit float, mono or stereo.
PcmLoad decodeWav(std::span<const uint8_t> bytes);

// MPEG audio layers 1 to 3 through libmpg123 (ID3 tags and encoder padding skipped).
PcmLoad decodeMp3(std::span<const uint8_t> bytes);

// Reads the file and picks the decoder by its first bytes ("RIFF....WAVE" or else MPEG).
PcmLoad loadSoundFile(const std::string& path);

}  // namespace stage
