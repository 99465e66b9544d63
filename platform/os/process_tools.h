// The update chain's names for the process tools, as the launcher, the update engines and the
// course starter call them: ending and finding the system's programs by executable name (names
// compare without letter case, every process of that name is ended, the calling process never
// ends itself) and where the running program lives. Each forwards to process.h or
// program_path.h.
#pragma once

#include <string>
#include <string_view>

// Ends every process of that name that belongs to the calling user. False when the process
// list cannot be read (nothing is ended then); true otherwise, also when none was running.
bool killProcessByName(std::string_view name);

// True when a process of that name runs.
bool isProcessRunning(std::string_view name);

// The running program's path, and its folder ending in "/" (the install folder of the
// update chain).
std::string exePath();
std::string exeFolder();
