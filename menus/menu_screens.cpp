#include "menus/menu_screens.h"

#include "menus/gv_home_page_layer.h"
#include "menus/gv_select_model_layer.h"

void registerMenuScreens(ScreenMakers& makers)
{
    makers.homePage = [] { return GVHomePageLayer::create(); };
    makers.modeChoice = [] { return GVSelectModelLayer::create(); };
}
