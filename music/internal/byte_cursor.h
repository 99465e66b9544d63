// The only way the reader looks at outside bytes: every read is checked against the bytes that
// are left, and a short read answers nothing instead of reading past the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

class ByteCursor {
public:
    explicit ByteCursor(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::size_t remaining() const { return m_bytes.size() - m_position; }
    bool atEnd() const { return remaining() == 0; }

    std::optional<std::uint8_t> peekByte() const
    {
        if (atEnd())
            return std::nullopt;
        return m_bytes[m_position];
    }

    std::optional<std::uint8_t> readByte()
    {
        const std::optional<std::uint8_t> byte = peekByte();
        if (byte)
            ++m_position;
        return byte;
    }

    // `count` bytes, most significant first; nothing (and nothing consumed) when fewer are left.
    std::optional<std::uint32_t> readBigEndian(std::size_t count)
    {
        if (count > 4 || remaining() < count)
            return std::nullopt;
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < count; ++i)
            value = (value << 8) | m_bytes[m_position++];
        return value;
    }

    // Checked before anything is copied: a length beyond the bytes left answers nothing.
    std::optional<std::span<const std::uint8_t>> readBytes(std::size_t count)
    {
        if (remaining() < count)
            return std::nullopt;
        const std::span<const std::uint8_t> bytes = m_bytes.subspan(m_position, count);
        m_position += count;
        return bytes;
    }

    // 7 bits a byte, most significant group first, while the top bit is set; any number of
    // bytes, kept modulo 2^32. Nothing when the bytes end inside the quantity.
    std::optional<std::uint32_t> readVariableLength()
    {
        std::uint32_t value = 0;
        while (const std::optional<std::uint8_t> byte = readByte()) {
            value = (value << 7) | (*byte & 0x7Fu);
            if ((*byte & 0x80) == 0)
                return value;
        }
        return std::nullopt;
    }

    // Skips up to `count` bytes; answers how many were skipped.
    std::size_t skipAtMost(std::size_t count)
    {
        const std::size_t skipped = count < remaining() ? count : remaining();
        m_position += skipped;
        return skipped;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_position = 0;
};
