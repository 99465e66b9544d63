#include "keyplay/screen_registration.h"

#include "signin/signin_screens.h"

void registerGameScreens(ScreenMakers& makers)
{
    registerSignInScreens(makers);
}
