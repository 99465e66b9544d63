// Puts the menus' makers into the registry of screen makers.
#pragma once

#include "shell/screen_makers.h"

void registerMenuScreens(ScreenMakers& makers);
