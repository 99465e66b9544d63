/*
 * Gathers the variable arguments into a va_list for the platform formatter and ends the list
 * afterwards.
 */
#include "shell/text_format.h"

#include <cstdarg>

#include "platform/os/text_tools.h"

std::string formatText(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::string text = os::formattedList(format, arguments);
    va_end(arguments);
    return text;
}
