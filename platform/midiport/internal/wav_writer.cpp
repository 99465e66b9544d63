/*
 * Streams float samples into a 16-bit stereo PCM WAV file. The constructor writes a 44-byte header
 * with zero sizes, each write appends the converted samples and counts their bytes, and the
 * destructor seeks back to the start and writes the header again with the counted sizes.
 */
#include "platform/midiport/internal/wav_writer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace midiport {

namespace {

constexpr int kChannels = 2;
constexpr int kBytesPerSample = 2;

void putLittleEndian(std::vector<char>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

}  // namespace

WavWriter::WavWriter(const std::filesystem::path& path, int sampleRate)
    : m_file(path, std::ios::binary | std::ios::trunc)
    , m_sampleRate(sampleRate)
{
    writeHeader();
}

WavWriter::~WavWriter()
{
    if (m_file.is_open()) {
        m_file.seekp(0);
        writeHeader();
    }
}

void WavWriter::writeHeader()
{
    std::vector<char> header;
    const auto rate = static_cast<std::uint32_t>(m_sampleRate);
    header.insert(header.end(), {'R', 'I', 'F', 'F'});
    // 36 counts the bytes after this field other than the samples: WAVE, the fmt chunk's 8 + 16
    // and the data chunk's 8-byte header.
    putLittleEndian(header, 36 + m_dataBytes, 4);
    header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putLittleEndian(header, 16, 4);
    putLittleEndian(header, 1, 2);  // PCM
    putLittleEndian(header, kChannels, 2);
    putLittleEndian(header, rate, 4);
    // At 44100 Hz this is 176400 bytes a second, with 4 bytes a frame and 16 bits a sample.
    putLittleEndian(header, rate * kChannels * kBytesPerSample, 4);
    putLittleEndian(header, kChannels * kBytesPerSample, 2);
    putLittleEndian(header, 8 * kBytesPerSample, 2);
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    putLittleEndian(header, m_dataBytes, 4);
    m_file.write(header.data(), static_cast<std::streamsize>(header.size()));
    m_file.flush();
}

void WavWriter::write(std::span<const float> interleavedStereo)
{
    std::vector<char> bytes;
    bytes.reserve(interleavedStereo.size() * kBytesPerSample);
    for (const float sample : interleavedStereo) {
        const float clamped = std::isfinite(sample) ? std::clamp(sample, -1.0F, 1.0F) : 0.0F;
        // Scales to plus or minus 32767 and rounds: 0.5 becomes 16384 (bytes 00 40) and -1.0
        // becomes -32767; NaN and infinity become 0.
        const auto value = static_cast<std::int16_t>(std::lround(clamped * 32767.0F));
        putLittleEndian(bytes, static_cast<std::uint16_t>(value), kBytesPerSample);
    }
    m_file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    m_dataBytes += static_cast<std::uint32_t>(bytes.size());
}

}  // namespace midiport
