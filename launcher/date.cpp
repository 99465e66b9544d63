#include "launcher/date.h"

Date* Date::getInstance()
{
    // Never freed: connection threads may still read it while the process ends.
    static Date* const instance = new Date();  // NOLINT(cppcoreguidelines-owning-memory)
    return instance;
}
