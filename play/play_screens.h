// Puts the games' and the result screen's makers into the registry of screen makers.
#pragma once

#include "shell/screen_makers.h"

void registerPlayScreens(ScreenMakers& makers);
