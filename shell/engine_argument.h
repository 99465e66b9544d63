// The engine argument that travels from program to program ("KV_Keyplay*" followed by the
// install folder), the cut that drops a launcher name from it, and where the running program
// lives. Every program rebuilds the argument from its own folder.
#pragma once

#include <string>
#include <string_view>

// "KV_Keyplay*" followed by the folder, as given (it ends in "/").
std::wstring buildEngineArgument(std::wstring_view folder);

// The text before the last "KV_Launcher" (case-sensitive); the whole text when the name
// does not occur.
std::wstring cutLauncherName(std::wstring_view text);

// The running program's path, and its folder ending in "/" (the install folder of the
// update chain).
std::string exePath();
std::string exeFolder();
