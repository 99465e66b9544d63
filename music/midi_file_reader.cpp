#include "music/midi_file_reader.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "music/internal/byte_cursor.h"
#include "music/midi_error.h"

namespace {

constexpr std::size_t RiffHeaderRest = 16;  // size, form type, data tag, data size

bool isTag(std::span<const std::uint8_t> bytes, const char (&tag)[5])
{
    return std::memcmp(bytes.data(), tag, 4) == 0;
}

bool keepsMetaBytes(std::uint8_t type)
{
    switch (type) {
    case 0x00:
    case 0x20:
    case 0x21:
    case 0x2F:
    case 0x54:
    case 0x58:
    case 0x59:
    case 0x7F:
        return true;
    default:
        return false;
    }
}

MidiEvent readMetaEvent(ByteCursor& in, std::int32_t delta)
{
    const std::optional<std::uint8_t> type = in.readByte();
    const std::optional<std::uint32_t> length = type ? in.readVarLen() : std::nullopt;
    const auto data = length ? in.readSpan(*length) : std::nullopt;
    if (!data)
        throw MidiError(MidiErrorCode::MetaEventCutOff);
    if (*type == MidiMeta::Tempo) {
        if (data->size() < 3)
            throw MidiError(MidiErrorCode::MetaEventCutOff);
        return MidiEvent::tempo(delta, ((*data)[0] << 16) | ((*data)[1] << 8) | (*data)[2]);
    }
    const bool isText = *type >= 0x01 && *type <= 0x09;
    if (!isText && !keepsMetaBytes(*type))
        throw MidiError(MidiErrorCode::UnknownMetaType);
    return MidiEvent::meta(delta, *type, *data);
}

// The event after the delta time and status byte, read straight into the track (the reader's
// inner loop: most events of a song are channel events).
void readEvent(ByteCursor& in, std::int32_t delta, std::uint8_t status, std::uint32_t tick, MidiTrack& track)
{
    const MidiEventKind kind = midiEventKind(status);
    switch (kind) {
    case MidiEventKind::Meta:
        track.append(readMetaEvent(in, delta), tick);
        return;
    case MidiEventKind::System: {
        // Kept without its data; a length past the chunk's end ends the track.
        const std::optional<std::uint64_t> length = in.readVarLen();
        in.skipAtMost(static_cast<std::uint32_t>(length.value_or(0)));
        track.append(MidiEvent::system(delta, status), tick);
        return;
    }
    case MidiEventKind::Data:
        throw MidiError(MidiErrorCode::NoRunningStatus);
    default: {
        // Data cut off by the end of the chunk stays 0.
        const std::uint8_t data1 = in.readByteOrZero();
        const bool oneByte = kind == MidiEventKind::ProgramChange || kind == MidiEventKind::ChannelPressure;
        const std::uint8_t data2 = oneByte ? 0 : in.readByteOrZero();
        track.append(MidiEvent::channel(delta, status, data1, data2), tick);
    }
    }
}

MidiTrack readTrack(ByteCursor& file)
{
    const auto tag = file.readSpan(4);
    const std::optional<std::uint32_t> length = tag ? file.readBigEndian(4) : std::nullopt;
    if (!length)
        throw MidiError(MidiErrorCode::TrackHeaderCutOff);
    if (!isTag(*tag, "MTrk"))
        throw MidiError(MidiErrorCode::NotTrackChunk);
    const auto body = file.readSpan(*length);
    if (!body)
        throw MidiError(MidiErrorCode::TrackDataCutOff);

    MidiTrack track;
    // Most events take 3 or 4 bytes: reserve for the usual; a large surplus is given back after.
    track.reserve(body->size() / 3);
    ByteCursor in(*body);
    std::uint8_t runningStatus = 0;  // none at the start of a track
    std::uint64_t tick = 0;
    while (!in.atEnd()) {
        // The chunk may end anywhere before an event's status: the track ends there.
        const std::optional<std::uint64_t> delta = in.readVarLen();
        const std::optional<std::uint8_t> next = delta ? in.peekByte() : std::nullopt;
        if (!next)
            break;
        const auto deltaTicks = static_cast<std::int32_t>(*delta);
        // Meta and system events set the running status too.
        if (*next >= 0x80) {
            runningStatus = *next;
            in.readByte();
        }
        tick += static_cast<std::uint32_t>(deltaTicks);
        readEvent(in, deltaTicks, runningStatus, static_cast<std::uint32_t>(tick), track);
        if (tick > std::numeric_limits<std::uint32_t>::max())
            throw MidiError(MidiErrorCode::SongTooLong);
    }
    track.shrinkToFit();
    return track;
}

}  // namespace

MidiSong parseMidiFile(std::span<const std::uint8_t> bytes)
{
    ByteCursor file(bytes);
    // A RIFF wrapper holds a file of its own, and may itself be wrapped again.
    for (;;) {
        const auto tag = file.readSpan(4);
        if (tag && isTag(*tag, "RIFF")) {
            file.skipAtMost(RiffHeaderRest);
            continue;
        }
        if (!tag || !isTag(*tag, "MThd"))
            throw MidiError(MidiErrorCode::NotMidiFile);
        break;
    }
    const std::optional<std::uint32_t> length = file.readBigEndian(4);
    const std::optional<std::uint32_t> format = file.readBigEndian(2);
    const std::optional<std::uint32_t> trackCount = file.readBigEndian(2);
    const std::optional<std::uint32_t> division = file.readBigEndian(2);
    if (!length || !format || !trackCount || !division)
        throw MidiError(MidiErrorCode::HeaderCutOff);
    if (*length != 6)
        throw MidiError(MidiErrorCode::BadHeaderLength);
    if (*format > 1)
        throw MidiError(MidiErrorCode::UnsupportedFormat);
    if (*format == 0 && *trackCount != 1)
        throw MidiError(MidiErrorCode::BadTrackCount);
    if (*division >= 0x8000 || *division == 0)
        throw MidiError(MidiErrorCode::BadDivision);

    std::vector<MidiTrack> tracks;
    // Each chunk needs 8 bytes at least: a count beyond that cannot be met.
    tracks.reserve(std::min<std::size_t>(*trackCount, file.remaining() / 8));
    for (std::uint32_t i = 0; i < *trackCount; ++i)
        tracks.push_back(readTrack(file));
    return MidiSong::fromTracks(std::move(tracks), static_cast<std::uint16_t>(*division));
}

MidiSong loadMidiFile(const std::string& path)
{
    std::error_code error;
    const std::uintmax_t size =
        std::filesystem::is_regular_file(path, error) ? std::filesystem::file_size(path, error) : 0;
    std::ifstream in(path, std::ios::binary);
    if (error || !in || !std::filesystem::is_regular_file(path, error))
        throw MidiError(MidiErrorCode::FileNotOpened);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (in.gcount() != static_cast<std::streamsize>(bytes.size()))
        throw MidiError(MidiErrorCode::FileNotOpened);
    return parseMidiFile(bytes);
}
