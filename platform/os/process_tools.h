// Ending and finding the system's programs by executable name, as the update chain, the
// launcher and the course starter do: names compare without letter case, every process of
// that name is ended, and the calling process never ends itself.
#pragma once

#include <string_view>

// Ends every process of that name that belongs to the calling user. False when the process
// list cannot be read (nothing is ended then); true otherwise, also when none was running.
bool killProcessByName(std::string_view name);

// True when a process of that name runs.
bool isProcessRunning(std::string_view name);
