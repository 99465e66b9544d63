/*
 * Stores a file through the platform's atomic writer with mode 0600, and throws the writer's error
 * text on failure.
 */
#include "standin/internal/stored_file.h"

#include "platform/os/whole_file.h"

#include <stdexcept>

void storeFile(const std::string& path, std::string_view bytes)
{
    std::string error;
    if (!os::writeFileAtomically(path, bytes, 0600, &error))
        throw std::runtime_error(error);
}
