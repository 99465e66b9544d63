/*
 * Calls each screen family's registration on the one shared registry, sign-in first and play last.
 */
#include "keyplay/screen_registration.h"

#include "menus/menu_screens.h"
#include "play/play_screens.h"
#include "profiles/profile_screens.h"
#include "signin/signin_screens.h"

void registerGameScreens(ScreenMakers& makers)
{
    registerSignInScreens(makers);
    registerProfileScreens(makers);
    registerMenuScreens(makers);
    registerPlayScreens(makers);
}
