// The stand-ins store their files with the platform's atomic writer and report a file they
// cannot store by throwing, as their other start-up and request failures do.
#pragma once

#include <string>
#include <string_view>

// Private to the user (0600). Throws std::runtime_error naming the step that failed.
void storeFile(const std::string& path, std::string_view bytes);
