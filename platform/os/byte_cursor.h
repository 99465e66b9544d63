// Bounds-checked reading of outside bytes (song and staff files, zip extra fields, sound
// files, WebSocket frames): every read either fits inside the bytes it was given or fails
// without moving, so no length in the data can make a reader run past it.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace os {

class ByteCursor {
public:
    explicit ByteCursor(std::span<const std::uint8_t> bytes)
        : bytes_(bytes)
    {
    }

    bool atEnd() const { return position_ == bytes_.size(); }
    std::size_t remaining() const { return bytes_.size() - position_; }
    std::size_t position() const { return position_; }

    // Inline, with readVarLen: a song file is read through them byte by byte.
    std::optional<std::uint8_t> peekByte() const
    {
        if (atEnd())
            return std::nullopt;
        return bytes_[position_];
    }
    std::optional<std::uint8_t> readByte()
    {
        if (atEnd())
            return std::nullopt;
        return bytes_[position_++];
    }
    // A variable-length quantity: 7 bits a byte, most significant first, the top bit set on
    // every byte but the last; accumulated in 64 bits (higher bits drop off).
    std::optional<std::uint64_t> readVarLen()
    {
        const std::size_t start = position_;
        std::uint64_t value = 0;
        if (accumulateVarLen(value))
            return value;
        position_ = start;
        return std::nullopt;
    }
    // The next count bytes (at most 8) as one number, most or least significant first.
    std::optional<std::uint64_t> readBigEndian(std::size_t count);
    std::optional<std::uint64_t> readLittleEndian(std::size_t count);
    template <std::unsigned_integral T> std::optional<T> readLittleEndian()
    {
        const auto value = readLittleEndian(sizeof(T));
        return value ? std::optional<T>(static_cast<T>(*value)) : std::nullopt;
    }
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
            const std::uint8_t byte = bytes_[position_++];
            value = value << 7 | (byte & 0x7Fu);
            if ((byte & 0x80u) == 0)
                return true;
        }
        return false;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

}  // namespace os
