/*
 * Decides at start-up whether KV_Keyplay runs the game or hands over to the launcher. startKeyplay
 * first swaps in a launcher left by the update chain, whatever the argument. For the update word
 * it checks for another copy of the game run by the same user before calling runGame. Any other
 * argument starts the launcher detached and returns 0. The folder is used as a plain prefix, so it
 * must end in a path separator.
 */
#include "keyplay/program_start.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/os/dialogs.h"
#include "platform/os/log.h"
#include "platform/os/process.h"
#include "platform/os/text_encoding.h"
#include "platform/os/windows.h"
#include "shell/engine_argument.h"

namespace {

constexpr const char* kLauncher = "KV_Launcher.exe";
constexpr const char* kNewLauncher = "KV_LauncherN.exe";
constexpr const char* kGame = "KV_Keyplay.exe";
constexpr const char* kGameTitle = "KV_Keyplay";

}  // namespace

void replaceLauncher(const std::string& folder)
{
    const std::string replacement = folder + kNewLauncher;
    std::error_code error;
    // An error inside exists counts as not found, so a failed check keeps the old launcher and
    // prints the not-found line.
    if (!std::filesystem::exists(replacement, error)) {
        std::printf("%s\n", "没有找到文件");
        return;
    }
    std::printf("%s\n", "找到文件");
    // The line is flushed before the rename, so a reader of standard output sees it even if the
    // process ends right after.
    std::fflush(stdout);
    // rename replaces the old launcher in one step: at every moment one of the two is in place.
    if (std::rename(replacement.c_str(), (folder + kLauncher).c_str()) != 0) {
        os::logLine("KV_Keyplay: cannot put " + replacement + " in place: " + std::strerror(errno) +
                    "; the old launcher stays");
    }
}

bool startLauncher(const std::string& folder)
{
    const std::string launcher = folder + kLauncher;
    // buildEngineArgument works on wide text, so the folder goes to wide and the result comes back
    // to UTF-8 for the process start.
    const std::string argument = os::wideToUtf8(buildEngineArgument(os::utf8ToWide(folder)));
    if (!os::startDetached(launcher, {argument}, folder)) {
        os::logLine("KV_Keyplay: could not start " + launcher);
        return false;
    }
    return true;
}

bool isAnotherGameRunning()
{
    const auto processes = os::listProcesses();
    const pid_t self = ::getpid();
    const uid_t user = ::getuid();  // another user's game on a shared machine is not ours
    // When the process list cannot be read, no other game counts as running and this one goes
    // ahead.
    return processes &&
        std::any_of(processes->begin(), processes->end(), [self, user](const os::ProcessInfo& process) {
               // Skips this process itself and ignores processes of other users.
               return process.pid != self && process.user == user &&
                   os::isSameProgramName(process.name, kGame);
           });
}

int startKeyplay(const std::string& argument, const std::string& folder, const std::function<int()>& runGame)
{
    replaceLauncher(folder);
    if (argument == kUpdateSuccess) {
        if (isAnotherGameRunning()) {
            os::showMessageBox("游戏已经在运行。\nThe game is already running.", kGameTitle,
                               os::MessageIcon::Information);
            // Brings the running copy's window to the front, found by its title.
            os::showWindow(kGameTitle, os::WindowShow::Normal, os::WindowFront::Bring);
            return 1;
        }
        return runGame();
    }
    // The result of startLauncher is not used: the exit code is 0 either way.
    startLauncher(folder);
    return 0;
}
