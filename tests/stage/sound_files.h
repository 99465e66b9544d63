// Sound files made by the tests themselves: WAV written here, mp3 encoded from it with lame.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace stage::testing {

inline void putLittleEndian(std::string& out, uint32_t value, int bytes)
{
    for (int index = 0; index < bytes; ++index)
        out.push_back(static_cast<char>((value >> (8 * index)) & 0xFF));
}

// A RIFF/WAVE image of raw sample bytes in the given encoding (1 integer PCM, 3 float).
inline std::string wavImage(int rate, int channels, int bits, const std::string& sampleBytes,
                            int encoding = 1)
{
    std::string out = "RIFF";
    putLittleEndian(out, static_cast<uint32_t>(36 + sampleBytes.size()), 4);
    out += "WAVEfmt ";
    putLittleEndian(out, 16, 4);
    putLittleEndian(out, static_cast<uint32_t>(encoding), 2);
    putLittleEndian(out, static_cast<uint32_t>(channels), 2);
    putLittleEndian(out, static_cast<uint32_t>(rate), 4);
    putLittleEndian(out, static_cast<uint32_t>(rate * channels * bits / 8), 4);
    putLittleEndian(out, static_cast<uint32_t>(channels * bits / 8), 2);
    putLittleEndian(out, static_cast<uint32_t>(bits), 2);
    out += "data";
    putLittleEndian(out, static_cast<uint32_t>(sampleBytes.size()), 4);
    return out + sampleBytes;
}

inline std::string samples16(const std::vector<int16_t>& samples)
{
    std::string out;
    for (int16_t sample : samples)
        putLittleEndian(out, static_cast<uint16_t>(sample), 2);
    return out;
}

inline std::vector<int16_t> sine(int rate, int channels, double seconds, double hertz, double amplitude = 0.5)
{
    std::vector<int16_t> samples;
    const auto frames = static_cast<int64_t>(std::llround(rate * seconds));
    for (int64_t frame = 0; frame < frames; ++frame) {
        const double value =
            amplitude * std::sin(2.0 * std::numbers::pi * hertz * static_cast<double>(frame) / rate);
        for (int channel = 0; channel < channels; ++channel)
            samples.push_back(static_cast<int16_t>(std::lround(value * 32767.0)));
    }
    return samples;
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Writes a 16-bit WAV file of the samples.
inline void writeWav(const std::filesystem::path& path, int rate, int channels,
                     const std::vector<int16_t>& samples)
{
    writeFile(path, wavImage(rate, channels, 16, samples16(samples)));
}

// Encodes a WAV file to mp3 with lame; false when lame fails.
inline bool encodeMp3(const std::filesystem::path& wav, const std::filesystem::path& mp3)
{
    const std::string command = "lame --quiet -b 128 '" + wav.string() + "' '" + mp3.string() + "'";
    return std::system(command.c_str()) == 0;
}

// A folder of its own under the system's temporary folder, removed with the object.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kv_stage_XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~ScratchFolder() { std::filesystem::remove_all(path_); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace stage::testing
