// The engine argument that travels from program to program ("KV_Keyplay*" followed by the
// install folder) and the cut that drops a launcher name from it. Every program rebuilds the
// argument from its own folder (exeFolder() in platform/os/process_tools.h).
#pragma once

#include <string>
#include <string_view>

// "KV_Keyplay*" followed by the folder, as given (it ends in "/").
std::wstring buildEngineArgument(std::wstring_view folder);

// The text before the last "KV_Launcher" (case-sensitive); the whole text when the name
// does not occur.
std::wstring cutLauncherName(std::wstring_view text);
