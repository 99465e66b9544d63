/*
 * Builds Standard MIDI File bytes. A MidiTrackWriter only records events as an absolute tick, a
 * kind and the bytes given, in call order; all encoding happens in body(), which sorts the events,
 * turns ticks into variable-length deltas, frames meta events and applies the running-status and
 * note-off choices it is handed. MidiFileWriter keeps tracks and raw bodies as chunks and passes
 * its own options to every track when bytes() writes the MThd header and then each chunk as
 * "MTrk", a 4-byte length and the body.
 */
#include "tests/support/midi_writer/midi_file_writer.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace midi_bytes {

// Splits the value into 7-bit groups, lowest first, with the 0x80 continuation bit on every group
// but the lowest, then reverses them. For 200 (0xC8): 0x48, then 0x81, written as 0x81 0x48; 0
// gives the single byte 0x00.
std::vector<std::uint8_t> variableLength(std::uint32_t value)
{
    std::vector<std::uint8_t> groups{static_cast<std::uint8_t>(value & 0x7F)};
    while ((value >>= 7) != 0)
        groups.push_back(static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
    return {groups.rbegin(), groups.rend()};
}

// Writes the low byteCount bytes, highest first; higher bits are dropped. 500000 (0x07A120) with 3
// gives 07 A1 20.
void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int byteCount)
{
    for (int shift = (byteCount - 1) * 8; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The RIFF size counts everything after its own field: "RMID", "data", the inner size field and
// the file, so file size plus 12.
std::vector<std::uint8_t> wrapInRiff(std::span<const std::uint8_t> file)
{
    // RIFF sizes are little-endian.
    const auto appendLittleEndian = [](std::vector<std::uint8_t>& out, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    const auto size = static_cast<std::uint32_t>(file.size());
    std::vector<std::uint8_t> out{'R', 'I', 'F', 'F'};
    appendLittleEndian(out, size + 12);
    out.insert(out.end(), {'R', 'M', 'I', 'D', 'd', 'a', 't', 'a'});
    appendLittleEndian(out, size);
    out.insert(out.end(), file.begin(), file.end());
    return out;
}

}  // namespace midi_bytes

// MidiTrackWriter

MidiTrackWriter& MidiTrackWriter::add(std::uint32_t tick, Kind kind, std::vector<std::uint8_t> bytes)
{
    // Call order is kept here because body() sorts stably and relies on it to order events that
    // tie.
    m_events.push_back({tick, kind, std::move(bytes)});
    return *this;
}

MidiTrackWriter& MidiTrackWriter::name(std::uint32_t tick, const std::string& text)
{
    // `this->` is needed because the parameter named `text` hides the member function. Type 0x03
    // is the track-name meta event.
    return this->text(tick, 0x03, text);
}

MidiTrackWriter& MidiTrackWriter::text(std::uint32_t tick, std::uint8_t type, const std::string& text)
{
    return meta(tick, type, {text.begin(), text.end()});
}

MidiTrackWriter& MidiTrackWriter::tempo(std::uint32_t tick, std::uint32_t microsPerQuarter)
{
    std::vector<std::uint8_t> data;
    // Three bytes, so tempos above 0xFFFFFF lose their top bits.
    midi_bytes::appendBigEndian(data, microsPerQuarter, 3);
    return meta(tick, 0x51, std::move(data));
}

MidiTrackWriter& MidiTrackWriter::timeSignature(std::uint32_t tick, std::uint8_t numerator,
                                                std::uint8_t denominatorPower, std::uint8_t clocksPerClick,
                                                std::uint8_t thirtySecondsPerQuarter)
{
    return meta(tick, 0x58, {numerator, denominatorPower, clocksPerClick, thirtySecondsPerQuarter});
}

MidiTrackWriter& MidiTrackWriter::meta(std::uint32_t tick, std::uint8_t type, std::vector<std::uint8_t> data)
{
    // Only the type and data are stored; body() later inserts the 0xFF prefix and the length.
    std::vector<std::uint8_t> bytes{type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    return add(tick, Kind::Meta, std::move(bytes));
}

MidiTrackWriter& MidiTrackWriter::note(std::uint32_t tick, std::uint32_t length, std::uint8_t pitch,
                                       std::uint8_t velocity, std::uint8_t channel)
{
    // With length 0 both events share one tick, and body() then writes the end before the on. tick
    // + length wraps past the uint32 range.
    noteOn(tick, pitch, velocity, channel);
    return noteOff(tick + length, pitch, channel);
}

MidiTrackWriter& MidiTrackWriter::noteOn(std::uint32_t tick, std::uint8_t pitch, std::uint8_t velocity,
                                         std::uint8_t channel)
{
    // The channel is masked to 4 bits, so channel 16 becomes 0; pitch and velocity are written
    // unmasked.
    return add(tick, Kind::Channel, {static_cast<std::uint8_t>(0x90 | (channel & 0x0F)), pitch, velocity});
}

MidiTrackWriter& MidiTrackWriter::noteOff(std::uint32_t tick, std::uint8_t pitch, std::uint8_t channel)
{
    // A note end keeps only the channel and pitch; its status byte and third byte are chosen in
    // body() from the file's NoteOffStyle.
    return add(tick, Kind::NoteEnd, {static_cast<std::uint8_t>(channel & 0x0F), pitch});
}

MidiTrackWriter& MidiTrackWriter::controlChange(std::uint32_t tick, std::uint8_t controller,
                                                std::uint8_t value, std::uint8_t channel)
{
    return add(tick, Kind::Channel, {static_cast<std::uint8_t>(0xB0 | (channel & 0x0F)), controller, value});
}

MidiTrackWriter& MidiTrackWriter::programChange(std::uint32_t tick, std::uint8_t program,
                                                std::uint8_t channel)
{
    return add(tick, Kind::Channel, {static_cast<std::uint8_t>(0xC0 | (channel & 0x0F)), program});
}

MidiTrackWriter& MidiTrackWriter::pitchBend(std::uint32_t tick, std::uint16_t value, std::uint8_t channel)
{
    // The 14-bit value is split low 7 bits first, then high 7 bits; 8192 gives 0x00 0x40. Bits
    // above 14 are dropped.
    return add(tick, Kind::Channel,
               {static_cast<std::uint8_t>(0xE0 | (channel & 0x0F)), static_cast<std::uint8_t>(value & 0x7F),
                static_cast<std::uint8_t>((value >> 7) & 0x7F)});
}

MidiTrackWriter& MidiTrackWriter::sysex(std::uint32_t tick, std::vector<std::uint8_t> data)
{
    std::vector<std::uint8_t> bytes{0xF0};
    const std::vector<std::uint8_t> length =
        midi_bytes::variableLength(static_cast<std::uint32_t>(data.size()));
    bytes.insert(bytes.end(), length.begin(), length.end());
    bytes.insert(bytes.end(), data.begin(), data.end());
    // Stored as Raw so body() writes it unchanged and resets running status after it; no closing
    // 0xF7 is added.
    return add(tick, Kind::Raw, std::move(bytes));
}

MidiTrackWriter& MidiTrackWriter::raw(std::uint32_t tick, std::vector<std::uint8_t> bytes)
{
    return add(tick, Kind::Raw, std::move(bytes));
}

MidiTrackWriter& MidiTrackWriter::withoutEndOfTrack()
{
    m_endOfTrack = false;
    return *this;
}

std::vector<std::uint8_t> MidiTrackWriter::body(RunningStatus running, NoteOffStyle offStyle) const
{
    // Pointers are sorted rather than the events, so the stored order stays as called and body()
    // can run again.
    std::vector<const Event*> order;
    order.reserve(m_events.size());
    for (const Event& event : m_events)
        order.push_back(&event);
    std::stable_sort(order.begin(), order.end(), [](const Event* a, const Event* b) {
        if (a->tick != b->tick)
            return a->tick < b->tick;
        // At one tick a note end sorts before anything that is not a note end; every other tie is
        // equal, so stable_sort keeps call order.
        return a->kind == Kind::NoteEnd && b->kind != Kind::NoteEnd;
    });

    std::vector<std::uint8_t> out;
    std::uint32_t previousTick = 0;
    // No channel status byte is 0, so a 0 here never matches and forces the next status to be
    // written.
    std::uint8_t runningStatus = 0;  // 0: the last event was no channel message
    const auto writeDelta = [&](std::uint32_t tick) {
        const std::vector<std::uint8_t> delta = midi_bytes::variableLength(tick - previousTick);
        out.insert(out.end(), delta.begin(), delta.end());
        previousTick = tick;
    };
    for (const Event* event : order) {
        writeDelta(event->tick);
        std::vector<std::uint8_t> bytes = event->bytes;
        switch (event->kind) {
        case Kind::NoteEnd:
            // NoteOff writes 0x8n with release velocity 64; NoteOnZero writes 0x9n with velocity
            // 0. Falling through lets running status also cover note ends, so with NoteOnZero an
            // end following a note on of the same channel drops its status.
            bytes = offStyle == NoteOffStyle::NoteOff
                ? std::vector<std::uint8_t>{static_cast<std::uint8_t>(0x80 | bytes[0]), bytes[1], 64}
                : std::vector<std::uint8_t>{static_cast<std::uint8_t>(0x90 | bytes[0]), bytes[1], 0};
            [[fallthrough]];
        case Kind::Channel:
            // The status is dropped only when it equals the status last written by a channel
            // message; meta and raw events clear runningStatus.
            if (running == RunningStatus::Use && bytes[0] == runningStatus)
                bytes.erase(bytes.begin());
            else
                runningStatus = bytes[0];
            break;
        case Kind::Meta: {
            // The length excludes the type byte. Tempo 500000 becomes FF 51 03 07 A1 20.
            const std::vector<std::uint8_t> length =
                midi_bytes::variableLength(static_cast<std::uint32_t>(bytes.size() - 1));
            bytes.insert(bytes.begin() + 1, length.begin(), length.end());
            bytes.insert(bytes.begin(), 0xFF);
            runningStatus = 0;
            break;
        }
        case Kind::Raw:
            runningStatus = 0;
            break;
        }
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    // The end-of-track event always comes at delta 0 after the last event.
    if (m_endOfTrack) {
        out.push_back(0x00);
        out.insert(out.end(), {0xFF, 0x2F, 0x00});
    }
    return out;
}

// MidiFileWriter

MidiFileWriter::MidiFileWriter(std::uint16_t division, std::uint16_t format)
    : m_division(division)
    , m_format(format)
{
}

MidiTrackWriter& MidiFileWriter::addTrack()
{
    // A deque keeps references to earlier tracks valid when new chunks are appended.
    return m_chunks.emplace_back().track;
}

MidiTrackWriter& MidiFileWriter::addTrack(const std::string& name)
{
    return addTrack().name(0, name);
}

// The chunk's track stays empty and is not used; bytes() writes this body as given.
void MidiFileWriter::addRawTrack(std::vector<std::uint8_t> body)
{
    Chunk& chunk = m_chunks.emplace_back();
    chunk.raw = true;
    chunk.body = std::move(body);
}

MidiFileWriter& MidiFileWriter::setRunningStatus(RunningStatus running)
{
    m_running = running;
    return *this;
}

MidiFileWriter& MidiFileWriter::setNoteOffStyle(NoteOffStyle style)
{
    m_offStyle = style;
    return *this;
}

MidiFileWriter& MidiFileWriter::overrideTrackCount(std::uint16_t count)
{
    m_trackCount = count;
    return *this;
}

MidiFileWriter& MidiFileWriter::overrideHeaderLength(std::uint32_t length)
{
    m_headerLength = length;
    return *this;
}

std::vector<std::uint8_t> MidiFileWriter::bytes() const
{
    std::vector<std::uint8_t> out{'M', 'T', 'h', 'd'};
    // An overridden header length changes only this field; the six header bytes after it are
    // written regardless.
    midi_bytes::appendBigEndian(out, m_headerLength, 4);
    midi_bytes::appendBigEndian(out, m_format, 2);
    // m_trackCount of -1 means no override, so the real chunk count is written.
    midi_bytes::appendBigEndian(out,
                                m_trackCount >= 0 ? static_cast<std::uint32_t>(m_trackCount)
                                                  : static_cast<std::uint32_t>(m_chunks.size()),
                                2);
    midi_bytes::appendBigEndian(out, m_division, 2);
    for (const Chunk& chunk : m_chunks) {
        // Tracks are encoded only here, so the running-status and note-off options apply to all
        // tracks whatever order the calls came in.
        const std::vector<std::uint8_t> body =
            chunk.raw ? chunk.body : chunk.track.body(m_running, m_offStyle);
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        midi_bytes::appendBigEndian(out, static_cast<std::uint32_t>(body.size()), 4);
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

void MidiFileWriter::save(const std::filesystem::path& path) const
{
    const std::vector<std::uint8_t> data = bytes();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // A failed open leaves the stream failed and the write does nothing, so this one check covers
    // both open and write failures.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}
