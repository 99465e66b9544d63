#include "platform/stage/log.h"

#include "platform/os/log.h"

#include <cstdarg>

namespace stage {

void log(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    os::logFormatList(format, arguments);
    va_end(arguments);
}

}  // namespace stage
