/*
 * The fixed-length reads check their length against remaining() first and return nullopt without
 * moving when the bytes are too few.
 */
#include "platform/os/byte_cursor.h"

namespace os {

std::uint64_t ByteCursor::readVarLenOrPartial()
{
    // Unlike readVarLen, the position stays where the bytes ran out and the bits gathered so far
    // are returned; an empty rest gives 0.
    std::uint64_t value = 0;
    accumulateVarLen(value);
    return value;
}

std::optional<std::uint64_t> ByteCursor::readBigEndian(std::size_t count)
{
    if (count > 8 || count > remaining())
        return std::nullopt;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = value << 8 | bytes_[position_++];
    return value;
}

std::optional<std::uint64_t> ByteCursor::readLittleEndian(std::size_t count)
{
    if (count > 8 || count > remaining())
        return std::nullopt;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value |= std::uint64_t{bytes_[position_++]} << (8 * i);
    return value;
}

std::optional<std::span<const std::uint8_t>> ByteCursor::readSpan(std::uint64_t count)
{
    // count is compared while still 64 bits wide, so the cast below cannot cut a larger count.
    if (count > remaining())
        return std::nullopt;
    const auto span = bytes_.subspan(position_, static_cast<std::size_t>(count));
    position_ += static_cast<std::size_t>(count);
    return span;
}

std::size_t ByteCursor::skipAtMost(std::size_t count)
{
    const std::size_t skipped = count < remaining() ? count : remaining();
    position_ += skipped;
    return skipped;
}

}  // namespace os
