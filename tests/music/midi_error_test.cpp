/*
 * Pins the numeric values of every MidiErrorCode and checks that MidiError copies keep their code.
 */
#include <gtest/gtest.h>

#include "music/midi_error.h"

TEST(MidiError, CodesKeepTheirNumbersAcrossTheEngine)
{
    // Other subsystems and logs see these numbers: they must not drift.
    const std::pair<MidiErrorCode, int> table[] = {
        {MidiErrorCode::FileNotOpened, 0},     {MidiErrorCode::HeaderCutOff, 1},
        {MidiErrorCode::NotMidiFile, 2},       {MidiErrorCode::BadHeaderLength, 3},
        {MidiErrorCode::UnsupportedFormat, 4}, {MidiErrorCode::BadTrackCount, 5},
        {MidiErrorCode::BadDivision, 6},       {MidiErrorCode::TrackHeaderCutOff, 7},
        {MidiErrorCode::NotTrackChunk, 8},     {MidiErrorCode::TrackDataCutOff, 9},
        {MidiErrorCode::MetaEventCutOff, 11},  {MidiErrorCode::NoRunningStatus, 12},
        {MidiErrorCode::UnknownMetaType, 13},  {MidiErrorCode::SongTooLong, 14},
        {MidiErrorCode::InputQueueEmpty, 21},  {MidiErrorCode::InputLongMessage, 22},
        {MidiErrorCode::MetaShortMessage, 23}, {MidiErrorCode::NotTempoEvent, 24},
    };
    // Numbers 10 and 15 to 20 belong to no code listed here.
    for (const auto& [code, number] : table)
        EXPECT_EQ(static_cast<int>(code), number);
}

// Copy construction and copy assignment both carry the code. what() gives the same text as a plain
// std::exception, so the code is read through code(), not through the message.
TEST(MidiError, CopiesCarryTheSameCode)
{
    const MidiError original(MidiErrorCode::UnknownMetaType);
    const MidiError copy(original);
    MidiError assigned(MidiErrorCode::FileNotOpened);
    assigned = original;
    EXPECT_EQ(copy.code(), MidiErrorCode::UnknownMetaType);
    EXPECT_EQ(assigned.code(), MidiErrorCode::UnknownMetaType);
    EXPECT_STREQ(copy.what(), std::exception().what());
}
