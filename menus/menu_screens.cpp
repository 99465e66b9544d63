/*
 * Fills the registry's menu entries with lambdas, each of which calls its page's create on demand.
 */
#include "menus/menu_screens.h"

#include "menus/gv_course_music_layer.h"
#include "menus/gv_home_page_layer.h"
#include "menus/gv_select_music_layer.h"
#include "menus/gv_select_model_layer.h"

void registerMenuScreens(ScreenMakers& makers)
{
    makers.homePage = [] { return GVHomePageLayer::create(); };
    makers.modeChoice = [] { return GVSelectModelLayer::create(); };
    // The flag is passed through unchanged, so the caller decides which tab the course list opens
    // on.
    makers.courseList = [](bool startOnLevelTab) { return GVCourseMusicLayer::create(startOnLevelTab); };
    makers.freePlayList = [] { return GVSelectMusicLayer::create(); };
}
