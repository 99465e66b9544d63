// Completing a song from the file's tracks: everything the reader does after the last track chunk.
#include <algorithm>
#include <limits>
#include <map>

#include "music/midi_error.h"
#include "music/midi_song.h"

namespace {

// Nine hours at 120 beats a minute: a few bytes of file cannot make the grid grow beyond it.
constexpr std::size_t MaxBeats = std::size_t{1} << 16;

constexpr std::uint8_t CommonTime[] = {4, 2, 24, 8};  // 4/4, the Standard MIDI File default

// A time signature that cannot make a bar (no numerator, a denominator finer than eighths, or
// cut short) is read as the default 4/4, so the grid and every beat length stay defined.
MidiEvent usableTimeSignature(MidiEvent event)
{
    const std::span<const std::uint8_t> data = event.bytes();
    if (data.size() >= 2 && data[0] > 0 && event.timeSignatureDenominator() > 0)
        return event;
    return MidiEvent::meta(event.m_delta, MidiMeta::TimeSignature, CommonTime);
}

TimeSignature signatureOf(const MidiEvent& event)
{
    return {event.bytes()[0], event.timeSignatureDenominator()};
}

// Puts ordered runs of distinct notes into one order, in place. A merge of the runs gives each
// place in the order the index of the note that goes there; the notes are then moved along the
// cycles of that table. The table is small beside the notes, and following it rather than the
// moved notes keeps the next step's address from waiting on the last move.
void mergeRuns(std::vector<NoteInfo>& notes, std::vector<std::pair<std::size_t, std::size_t>> runs)
{
    if (runs.size() < 2)
        return;
    // A heap of the runs' fronts, the smallest on top.
    const auto later = [&](const std::pair<std::size_t, std::size_t>& a,
                           const std::pair<std::size_t, std::size_t>& b) {
        return NoteInfoOrder{}(notes[b.first], notes[a.first]);
    };
    std::vector<std::uint32_t> from(notes.size());
    std::make_heap(runs.begin(), runs.end(), later);
    for (std::uint32_t& source : from) {
        std::pop_heap(runs.begin(), runs.end(), later);
        auto& run = runs.back();
        source = static_cast<std::uint32_t>(run.first);
        if (++run.first == run.second)
            runs.pop_back();
        else
            std::push_heap(runs.begin(), runs.end(), later);
    }
    for (std::size_t start = 0; start < notes.size(); ++start) {
        if (from[start] == start)
            continue;
        NoteInfo first = std::move(notes[start]);
        std::size_t at = start;
        for (;;) {
            const std::size_t source = from[at];
            from[at] = static_cast<std::uint32_t>(at);
            if (source == start) {
                notes[at] = std::move(first);
                break;
            }
            notes[at] = std::move(notes[source]);
            at = source;
        }
    }
}

}  // namespace

MidiSong MidiSong::fromTracks(std::vector<MidiTrack> fileTracks, std::uint16_t division)
{
    if (division == 0)
        throw MidiError(MidiErrorCode::BadDivision);
    MidiSong song;
    song.m_division = division;
    song.m_tracks = std::move(fileTracks);
    song.extractTrack(MidiMeta::TimeSignature);
    song.extractTrack(MidiMeta::Tempo);
    song.m_tempos = TempoMap(song.tempoTrack(), division);
    song.buildBars();
    for (std::size_t i = 0; i < song.fileTrackCount(); ++i)
        song.m_tracks[i].setName(song.m_tracks[i].name());
    for (MidiTrack& track : song.m_tracks) {
        track.computeTimes(song.m_tempos);
        track.resetPlay();
    }
    song.indexNotes();
    song.findStartEndAndSpeed();
    song.m_loaded = true;
    return song;
}

void MidiSong::extractTrack(std::uint8_t metaType)
{
    // A later event at the same tick, in the same track or a later one, replaces the earlier.
    std::map<std::uint32_t, MidiEvent> byTick;
    for (MidiTrack& track : m_tracks) {
        for (auto& [tick, event] : track.takeMetaEvents(metaType))
            byTick.insert_or_assign(tick, std::move(event));
    }
    if (metaType == MidiMeta::TimeSignature) {
        for (auto& entry : byTick)
            entry.second = usableTimeSignature(std::move(entry.second));
        if (byTick.empty())
            byTick.emplace(0, MidiEvent::meta(0, MidiMeta::TimeSignature, CommonTime));
    } else if (metaType == MidiMeta::Tempo) {
        for (auto& entry : byTick) {
            if (entry.second.m_value == 0)
                entry.second.m_value = static_cast<std::int32_t>(TempoMap::DefaultTempo);
        }
    }
    std::vector<std::pair<std::uint32_t, MidiEvent>> timed;
    timed.reserve(byTick.size());
    for (auto& [tick, event] : byTick)
        timed.emplace_back(tick, std::move(event));
    m_tracks.push_back(MidiTrack::fromTimedEvents(std::move(timed)));
}

void MidiSong::emitBar(std::uint64_t tick, TimeSignature signature)
{
    const std::uint64_t quarter = m_division;
    std::vector<BeatTime> starts;
    std::vector<BeatTime> ends;
    starts.reserve(static_cast<std::size_t>(signature.numerator));
    ends.reserve(static_cast<std::size_t>(signature.numerator));
    for (int beat = 0; beat < signature.numerator; ++beat) {
        const auto at = [&](int b) {
            const std::uint64_t offset = static_cast<std::uint64_t>(b) * 4 * quarter /
                static_cast<std::uint64_t>(signature.denominator);
            return ticksToMicros(static_cast<std::uint32_t>(tick + offset));
        };
        starts.push_back({beat, at(beat)});
        ends.push_back({beat, at(beat + 1)});
    }
    m_barTicks.push_back(static_cast<std::uint32_t>(tick));
    m_barTimes.push_back(ticksToMicros(static_cast<std::uint32_t>(tick)));
    m_beatStarts.push_back(std::move(starts));
    m_beatEnds.push_back(std::move(ends));
}

void MidiSong::buildBars()
{
    const MidiTrack& signatures = timeSignatureTrack();
    const std::vector<MidiEvent>& events = signatures.events();
    const std::vector<std::uint32_t>& ticks = signatures.ticks();

    std::uint64_t bar = 0;
    std::size_t beats = 0;
    // Bars of a signature until `limit` (exclusive, or inclusive for the last); a signature that
    // changes inside a bar takes effect at the next bar start.
    const auto emitBars = [&](TimeSignature signature, std::uint64_t limit, bool inclusive) {
        // Too short a bar (a tick-poor division in 1/8) still moves on by one tick.
        const std::uint64_t length = std::max<std::uint64_t>(
            1,
            std::uint64_t{m_division} * static_cast<std::uint64_t>(signature.numerator) * 4 /
                static_cast<std::uint64_t>(signature.denominator));
        while (bar < limit || (inclusive && bar == limit)) {
            beats += static_cast<std::size_t>(signature.numerator);
            if (beats > MaxBeats || bar + length > std::numeric_limits<std::uint32_t>::max())
                throw MidiError(MidiErrorCode::SongTooLong);
            emitBar(bar, signature);
            bar += length;
        }
    };

    for (std::size_t i = 0; i + 1 < events.size(); ++i) {
        const TimeSignature signature = signatureOf(events[i]);
        const TimeSignature next = signatureOf(events[i + 1]);
        if (signature.numerator == next.numerator && signature.denominator == next.denominator)
            continue;
        emitBars(signature, ticks[i + 1], false);
    }

    std::uint32_t lastNoteOff = 0;
    for (const MidiTrack& track : m_tracks) {
        const std::vector<MidiEvent>& trackEvents = track.events();
        for (std::size_t i = trackEvents.size(); i-- > 0;) {
            if (trackEvents[i].isNote() && trackEvents[i].velocity() == 0) {
                lastNoteOff = std::max(lastNoteOff, track.ticks()[i]);
                break;
            }
        }
    }
    emitBars(signatureOf(events.back()), lastNoteOff, true);

    m_barTicks.push_back(static_cast<std::uint32_t>(bar));
    m_barTimes.push_back(ticksToMicros(static_cast<std::uint32_t>(bar)));
}

void MidiSong::indexNotes()
{
    // Every note starts with a sounding note on: allocate the index once, at most that large.
    std::size_t soundingNoteOns = 0;
    for (std::size_t i = 0; i < fileTrackCount(); ++i)
        soundingNoteOns += m_tracks[i].soundingNoteOnCount();
    std::vector<NoteInfo> notes;
    notes.reserve(soundingNoteOns);
    // Each track's notes make one ordered run: [begin, end) in `notes`.
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t i = 0; i < fileTrackCount(); ++i) {
        // The events' song times are known by now: a note starts and ends with its events.
        const std::vector<std::int64_t>& times = m_tracks[i].times();
        const std::size_t runStart = notes.size();
        for (const TrackNote& note : m_tracks[i].pairNotes()) {
            NoteInfo info;
            info.startUs = times[note.onEvent];
            info.endUs = times[note.endEvent];
            info.pitch = note.pitch;
            info.track = static_cast<std::int32_t>(i);
            info.channel = note.channel;
            info.velocity = note.velocity;
            notes.push_back(std::move(info));
        }
        // Distinct ticks can meet in one microsecond and change places in the order; of notes
        // equal in order the first stays, as in a set.
        const auto run = notes.begin() + static_cast<std::ptrdiff_t>(runStart);
        if (!std::is_sorted(run, notes.end(), NoteInfoOrder{}))
            std::stable_sort(run, notes.end(), NoteInfoOrder{});
        const auto equal = [](const NoteInfo& a, const NoteInfo& b) {
            return !NoteInfoOrder{}(a, b) && !NoteInfoOrder{}(b, a);
        };
        notes.erase(std::unique(run, notes.end(), equal), notes.end());
        if (notes.size() > runStart)
            runs.emplace_back(runStart, notes.size());
    }
    mergeRuns(notes, std::move(runs));

    // Starts ascend from here on: the bar is found by walking forward.
    std::size_t bar = 0;
    for (NoteInfo& info : notes) {
        info.tempo = tempoAt(info.startUs);
        while (bar + 1 < m_barTimes.size() && m_barTimes[bar + 1] <= info.startUs)
            ++bar;
        info.bar = static_cast<std::int32_t>(bar);
        info.trackName = m_tracks[static_cast<std::size_t>(info.track)].sharedName();
    }
    // Notes of different tracks always differ, so the index holds no two equal entries.
    m_allNotes.assignSorted(std::move(notes));
}

void MidiSong::findStartEndAndSpeed()
{
    std::uint32_t lastTick = 0;
    for (const MidiTrack& track : m_tracks) {
        if (!track.ticks().empty())
            lastTick = std::max(lastTick, track.ticks().back());
    }
    std::uint32_t firstNote = lastTick;
    for (const MidiTrack& track : m_tracks) {
        const std::vector<MidiEvent>& events = track.events();
        const auto noteOn = std::find_if(events.begin(), events.end(), [](const MidiEvent& e) {
            return e.kind() == MidiEventKind::NoteOn;
        });
        if (noteOn != events.end())
            firstNote = std::min(firstNote, track.ticks()[static_cast<std::size_t>(noteOn - events.begin())]);
    }
    const auto afterFirst = std::upper_bound(m_barTicks.begin(), m_barTicks.end(), firstNote);
    m_start = m_barTimes[static_cast<std::size_t>(afterFirst - m_barTicks.begin()) - 1];
    m_end = m_barTimes.back();

    const std::int64_t tempo = tempoAt(0);
    m_bpm = static_cast<int>(60000000 / tempo);
    const std::int64_t remainder = 60000000 % tempo;
    if (remainder != 0 && 3 * remainder > tempo)
        ++m_bpm;
}
