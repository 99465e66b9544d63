/*
 * Holds one registry, created on first use, and logs any screen asked for without a maker.
 */
#include "shell/screen_makers.h"

#include <string>

#include "platform/stage/log.h"

ScreenMakers& screenMakers()
{
    static ScreenMakers makers;
    return makers;
}

void logMissingScreenMaker(std::string_view screen)
{
    const std::string name(screen);
    stage::log("no maker registered for the screen %s", name.c_str());
}
