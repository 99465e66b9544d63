// Puts the sign-in pages' makers into the registry of screen makers.
#pragma once

#include "shell/screen_makers.h"

void registerSignInScreens(ScreenMakers& makers);
