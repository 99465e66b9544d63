/*
 * Registers makers for the child choice page and the add-child form in the screen-maker registry.
 */
#include "profiles/profile_screens.h"

#include "profiles/kvp_add_user.h"
#include "profiles/kvp_user_select.h"

void registerProfileScreens(ScreenMakers& makers)
{
    makers.childChoice = [] { return KVPUserSelect::create(); };
    makers.addChild = [] { return KVPAddUser::create(); };
}
