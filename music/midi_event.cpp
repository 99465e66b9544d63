/*
 * Builds MidiEvent values from short messages, system statuses, meta data and tempos, and reads
 * back velocity, the time signature denominator and meta payloads. The heap-held payload is copied
 * deeply, so each event owns its own bytes.
 */
#include "music/midi_event.h"

#include "music/midi_error.h"

// A unique_ptr cannot be copied, so the payload vector is duplicated; events without a payload
// keep null.
MidiEvent::MidiEvent(const MidiEvent& other)
    : m_status(other.m_status)
    , m_data1(other.m_data1)
    , m_data2(other.m_data2)
    , m_metaType(other.m_metaType)
    , m_delta(other.m_delta)
    , m_value(other.m_value)
    , m_payload(other.m_payload ? std::make_unique<const std::vector<std::uint8_t>>(*other.m_payload)
                                : nullptr)
{
}

MidiEvent& MidiEvent::operator=(const MidiEvent& other)
{
    // Copies into a temporary and move-assigns it, which reuses the copy constructor's deep copy.
    if (this != &other)
        *this = MidiEvent(other);
    return *this;
}

MidiEvent MidiEvent::fromShortMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    if (status == 0xFF)
        throw MidiError(MidiErrorCode::MetaShortMessage);
    // Status 0xFF would read as a meta event, so it is refused here.
    return channel(0, status, data1, data2);
}

MidiEvent MidiEvent::system(std::int32_t delta, std::uint8_t status)
{
    return channel(delta, status, 0, 0);
}

MidiEvent MidiEvent::meta(std::int32_t delta, std::uint8_t type, std::span<const std::uint8_t> data)
{
    MidiEvent event = channel(delta, 0xFF, 0, 0);
    event.m_metaType = type;
    event.m_payload = std::make_unique<const std::vector<std::uint8_t>>(data.begin(), data.end());
    return event;
}

MidiEvent MidiEvent::tempo(std::int32_t delta, std::int32_t microsPerQuarter)
{
    MidiEvent event = channel(delta, 0xFF, 0, 0);
    event.m_metaType = MidiMeta::Tempo;
    event.m_value = microsPerQuarter;
    return event;
}

int MidiEvent::velocity() const
{
    switch (kind()) {
    case MidiEventKind::NoteOff:
        return 0;
    case MidiEventKind::NoteOn:
        return m_data2;
    default:
        return -1;
    }
}

int MidiEvent::timeSignatureDenominator() const
{
    const std::span<const std::uint8_t> data = bytes();
    // data[1] is the power of two, so power 3 gives 8; a power above 3, or fewer than two bytes,
    // gives 0.
    if (data.size() < 2 || data[1] > 3)
        return 0;
    return 1 << data[1];
}

std::span<const std::uint8_t> MidiEvent::bytes() const
{
    if (m_status != 0xFF || isTextType(m_metaType) || !m_payload)
        return {};
    return *m_payload;
}

std::string_view MidiEvent::text() const
{
    if (m_status != 0xFF || !isTextType(m_metaType) || !m_payload)
        return {};
    return {reinterpret_cast<const char*>(m_payload->data()), m_payload->size()};
}
