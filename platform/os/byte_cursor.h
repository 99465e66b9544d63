// Bounds-checked reading of outside bytes (MIDI and staff files): every read either fits inside
// the bytes it was given or fails without moving, so no length in a file can make a reader run
// past its data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

class ByteCursor {
public:
    explicit ByteCursor(std::span<const std::uint8_t> bytes)
        : m_bytes(bytes)
    {
    }

    bool atEnd() const { return m_position == m_bytes.size(); }
    std::size_t remaining() const { return m_bytes.size() - m_position; }

    // Inline, with readVarLen: a song file is read through them byte by byte.
    std::optional<std::uint8_t> peekByte() const
    {
        if (atEnd())
            return std::nullopt;
        return m_bytes[m_position];
    }
    std::optional<std::uint8_t> readByte()
    {
        if (atEnd())
            return std::nullopt;
        return m_bytes[m_position++];
    }
    // A variable-length quantity: 7 bits a byte, most significant first, the top bit set on
    // every byte but the last; accumulated in 64 bits (higher bits drop off).
    std::optional<std::uint64_t> readVarLen()
    {
        const std::size_t start = m_position;
        std::uint64_t value = 0;
        if (accumulateVarLen(value))
            return value;
        m_position = start;
        return std::nullopt;
    }
    // The next count bytes (at most 8) as one big-endian number.
    std::optional<std::uint64_t> readBigEndian(std::size_t count);
    std::optional<std::span<const std::uint8_t>> readSpan(std::uint64_t count);
    // Skips up to count bytes; answers how many were skipped.
    std::size_t skipAtMost(std::size_t count);

    // For property values, whose short content reads as zeros: the value read so far, up to the
    // end of the bytes.
    std::uint64_t readVarLenOrPartial();
    std::uint8_t readByteOrZero() { return readByte().value_or(0); }

private:
    bool accumulateVarLen(std::uint64_t& value)  // true when the last byte was found
    {
        while (!atEnd()) {
            const std::uint8_t byte = m_bytes[m_position++];
            value = value << 7 | (byte & 0x7Fu);
            if ((byte & 0x80u) == 0)
                return true;
        }
        return false;
    }

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_position = 0;
};
