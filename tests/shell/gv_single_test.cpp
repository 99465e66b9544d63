/*
 * Checks that a new GVSingle starts with playMode 0 and every list empty, and that getInstance
 * returns one object. Also checks that list getters return copies while setters replace the stored
 * list.
 */
#include "shell/gv_single.h"

#include <gtest/gtest.h>

namespace {

TEST(GVSingle, StartsInCourseModeWithEveryListEmpty)
{
    const GVSingle store;
    EXPECT_EQ(store.playMode, 0);
    EXPECT_TRUE(store.getInitiationBooks().empty());
    EXPECT_TRUE(store.getTeachBooks().empty());
    EXPECT_TRUE(store.getLevelBooks().empty());
    EXPECT_TRUE(store.getAllSongs().empty());
    EXPECT_TRUE(store.getSongGroups().empty());
    EXPECT_EQ(GVSingle::getInstance(), GVSingle::getInstance());
}

TEST(GVSingle, GettersGiveCopiesAndSettersReplaceTheList)
{
    GVSingle store;
    SongRecord song;
    song.songName = "Little Star";
    store.setTeachBooks({{song, song}, {song}});

    // Changing the copy's rows leaves the stored two-row list untouched.
    SongCategory copy = store.getTeachBooks();
    copy[0].clear();
    copy.push_back({});
    ASSERT_EQ(store.getTeachBooks().size(), 2u);
    EXPECT_EQ(store.getTeachBooks()[0].size(), 2u);
    EXPECT_EQ(store.getTeachBooks()[0][0].songName, "Little Star");

    // Setting an empty list clears the stored one.
    store.setTeachBooks({});
    EXPECT_TRUE(store.getTeachBooks().empty());
}

}  // namespace
