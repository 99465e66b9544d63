// Writes 16-bit PCM stereo WAV files: the synthesizer's file output. The header's sizes are
// written at close, so a file cut short by a crash still holds its samples.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>

namespace midiport {

class WavWriter {
public:
    WavWriter(const std::filesystem::path& path, int sampleRate);
    ~WavWriter();  // writes the final sizes
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool isOpen() const { return m_file.is_open() && m_file.good(); }
    // Clamps each sample to -1..1 before converting it.
    void write(std::span<const float> interleavedStereo);

private:
    void writeHeader();

    std::ofstream m_file;
    int m_sampleRate;
    std::uint32_t m_dataBytes = 0;
};

}  // namespace midiport
