/*
 * Fills the registry with three makers: two games built from a song record and the result screen
 * built from a score record, each through its layer's create.
 */
#include "play/play_screens.h"

#include "play/game_layer.h"
#include "play/game_over_layer.h"
#include "play/staff_layer.h"

void registerPlayScreens(ScreenMakers& makers)
{
    makers.fallingNotesGame = [](const SongRecord& song) { return GameLayer::create(song); };
    makers.staffGame = [](const SongRecord& song) { return StaffLayer::create(song); };
    makers.gameOver = [](const ScoreRecord& record) { return GVSIngleGameOverLayer::create(record); };
}
