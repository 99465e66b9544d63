// The first thing KV_Keyplay.exe does: put a launcher left by the update chain in place, then
// either run the game (the update chain started it with "UpdateSuccess") or hand over to the
// launcher and end.
#pragma once

#include <functional>
#include <string>

// The word with which the update chain starts the game.
inline constexpr const char* kUpdateSuccess = "UpdateSuccess";

// Replaces "KV_Launcher.exe" in `folder` (ending in "/") by "KV_LauncherN.exe" when that
// exists, with one rename: a failed rename is logged and leaves the old launcher in place.
// Prints "找到文件" or "没有找到文件" on standard output, as the chain's scripts expect.
void replaceLauncher(const std::string& folder);

// Starts folder + "KV_Launcher.exe" with the engine argument, in `folder`; false (logged) when
// it could not be started.
bool startLauncher(const std::string& folder);

// True when another process of this user runs "KV_Keyplay.exe".
bool isAnotherGameRunning();

// The whole entry: the launcher swap, then `runGame` for "UpdateSuccess" (its result is the
// exit code), else the launcher is started and the result is 0. `folder` is the install folder.
// A second copy of the game does not start: it says so, shows the running one and ends with 1.
int startKeyplay(const std::string& argument, const std::string& folder, const std::function<int()>& runGame);
