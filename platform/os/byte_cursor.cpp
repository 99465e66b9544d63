#include "music/internal/byte_cursor.h"

std::uint64_t ByteCursor::readVarLenOrPartial()
{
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
        value = value << 8 | m_bytes[m_position++];
    return value;
}

std::optional<std::span<const std::uint8_t>> ByteCursor::readSpan(std::uint64_t count)
{
    if (count > remaining())
        return std::nullopt;
    const auto span = m_bytes.subspan(m_position, static_cast<std::size_t>(count));
    m_position += static_cast<std::size_t>(count);
    return span;
}

std::size_t ByteCursor::skipAtMost(std::size_t count)
{
    const std::size_t skipped = count < remaining() ? count : remaining();
    m_position += skipped;
    return skipped;
}
