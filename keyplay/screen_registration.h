// Fills the registry of screen makers with every screen of the game: the start-up of
// KV_Keyplay.exe is the one place that knows all screen families.
#pragma once

#include "shell/screen_makers.h"

void registerGameScreens(ScreenMakers& makers);
