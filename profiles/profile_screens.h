// Puts the child-profile pages' makers into the registry of screen makers.
#pragma once

#include "shell/screen_makers.h"

void registerProfileScreens(ScreenMakers& makers);
