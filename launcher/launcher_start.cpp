/*
 * Screenless helpers for the launcher's start. They split the engine argument, convert it for the
 * update engine, and end sibling programs through an injected ender, so callers decide what ending
 * a process means.
 */
#include "launcher/launcher_start.h"

#include "platform/os/text_encoding.h"
#include "shell/engine_argument.h"

#include <array>

EngineArgumentParts splitEngineArgument(std::string_view argument)
{
    if (argument.empty()) {
        return {};
    }
    const std::size_t star = argument.find('*');
    if (star == std::string_view::npos) {
        // Without a star, the whole argument is the name and the folder is the relative "res/":
        // "KV_Keyplay" gives {"KV_Keyplay", "res/"}.
        return {std::string(argument), "res/"};
    }
    return {std::string(argument.substr(0, star)), std::string(argument.substr(star + 1)) + "res/"};
}

std::string upgraderParameters(std::string_view argument)
{
    // UTF-8 to wide for the cut, back to UTF-8, then to the ANSI code page.
    return os::utf8ToAnsi(os::wideToUtf8(cutLauncherName(os::utf8ToWide(argument))));
}

bool killSiblingPrograms(std::string_view softwareName, const ProcessEnder& endProcessByName)
{
    static constexpr std::array<std::string_view, 6> kOthers = {
        "KV_Browser.exe",   "KV_Filehost.exe",         "UnRAR.exe",
        "KV_NoteRelay.exe", "KV_NoteRelayRestart.exe", "KV_Sender.exe",
    };
    // The main program goes first, then the others in table order. Every name is tried whatever
    // the earlier results were.
    bool ended = endProcessByName(std::string(softwareName) + ".exe");
    for (const std::string_view name : kOthers) {
        ended = endProcessByName(name);
    }
    return ended;
}
