/*
 * Checks how MidiEvent classifies status bytes and answers its accessors: pitch and velocity for
 * notes, refusal of the meta status in short messages, time signature denominators, and meta data
 * kept as text or as bytes depending on type.
 */
#include <gtest/gtest.h>

#include "music/midi_event.h"
#include "tests/music/midi_test_support.h"

// For channel kinds the high nibble decides, so 0x9F is a note on. 0xFF alone is meta, the other
// 0xF0 to 0xFE values are system, and anything below 0x80 is data.
TEST(MidiEvent, KindFollowsTheStatusByte)
{
    const std::pair<std::uint8_t, MidiEventKind> table[] = {
        {0xFF, MidiEventKind::Meta},          {0xF0, MidiEventKind::System},
        {0xF8, MidiEventKind::System},        {0xFE, MidiEventKind::System},
        {0x00, MidiEventKind::Data},          {0x7F, MidiEventKind::Data},
        {0x80, MidiEventKind::NoteOff},       {0x9F, MidiEventKind::NoteOn},
        {0xA3, MidiEventKind::KeyPressure},   {0xB0, MidiEventKind::ControlChange},
        {0xC5, MidiEventKind::ProgramChange}, {0xD0, MidiEventKind::ChannelPressure},
        {0xEF, MidiEventKind::PitchBend},
    };
    for (const auto& [status, kind] : table)
        EXPECT_EQ(midiEventKind(status), kind) << int(status);
}

// A note off reports velocity 0 whatever its data byte says. A non-note event answers pitch 0 and
// velocity -1.
TEST(MidiEvent, PitchAndVelocityAnswerOnlyForNotes)
{
    const MidiEvent noteOff = MidiEvent::fromShortMessage(0x80, 60, 64);
    const MidiEvent noteOn = MidiEvent::fromShortMessage(0x91, 62, 90);
    const MidiEvent silentOn = MidiEvent::fromShortMessage(0x90, 62, 0);
    const MidiEvent control = MidiEvent::fromShortMessage(0xB0, 7, 100);
    EXPECT_EQ(noteOff.pitch(), 60);
    EXPECT_EQ(noteOff.velocity(), 0);
    EXPECT_EQ(noteOn.pitch(), 62);
    EXPECT_EQ(noteOn.velocity(), 90);
    EXPECT_EQ(silentOn.velocity(), 0);
    EXPECT_EQ(control.pitch(), 0);
    EXPECT_EQ(control.velocity(), -1);
}

// Status 0xFF throws MetaShortMessage. A system status builds an event with delta 0 and no data
// bytes.
TEST(MidiEvent, ShortMessagesRefuseTheMetaStatus)
{
    EXPECT_EQ(midiErrorOf([] { MidiEvent::fromShortMessage(0xFF, 0, 0); }), MidiErrorCode::MetaShortMessage);
    const MidiEvent system = MidiEvent::fromShortMessage(0xFE, 0, 0);
    EXPECT_EQ(system.kind(), MidiEventKind::System);
    EXPECT_EQ(system.m_delta, 0);
    EXPECT_TRUE(system.bytes().empty());
}

// The second data byte is a power of two: powers 0 to 3 give 1, 2, 4 and 8, while powers 4 and 5
// give 0.
TEST(MidiEvent, TimeSignatureDenominatorStopsAtEighths)
{
    for (std::uint8_t power = 0; power < 6; ++power) {
        const std::uint8_t data[] = {3, power, 24, 8};
        const MidiEvent event = MidiEvent::meta(0, MidiMeta::TimeSignature, data);
        EXPECT_EQ(event.timeSignatureDenominator(), power <= 3 ? 1 << power : 0);
    }
}

// Type 0x03 keeps its data as text and holds no bytes. Type 0x7F keeps it as bytes and holds no
// text.
TEST(MidiEvent, MetaDataIsBytesOrTextByType)
{
    const std::uint8_t data[] = {'a', 'b'};
    const MidiEvent text = MidiEvent::meta(0, 0x03, data);
    const MidiEvent sequencer = MidiEvent::meta(0, 0x7F, data);
    EXPECT_EQ(text.text(), "ab");
    EXPECT_TRUE(text.bytes().empty());
    EXPECT_TRUE(sequencer.text().empty());
    EXPECT_EQ(sequencer.bytes().size(), 2u);
}
