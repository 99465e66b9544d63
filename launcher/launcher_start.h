// The launcher's start-up decisions that need no screen: what the engine argument says (the
// edition name and the resource folder), the parameters the update engine is started with,
// and the sibling programs that the install choice ends first.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

inline constexpr std::string_view kUpgraderProgram = "KV_Upgrader.exe";
inline constexpr std::string_view kSelfUpgraderProgram = "KV_UpgraderSelf.exe";
inline constexpr std::uint16_t kStatusPort = 6003;

struct EngineArgumentParts {
    std::string softwareName;    // before the first "*"
    std::string resourceFolder;  // after the first "*", followed by "res/"; empty for an empty argument
};

EngineArgumentParts splitEngineArgument(std::string_view argument);

// The update engine's parameters: the argument before the last "KV_Launcher" (all of it
// when the name does not occur), in the ANSI code page.
std::string upgraderParameters(std::string_view argument);

using ProcessEnder = std::function<bool(std::string_view name)>;

// Ends the main program (the edition name with ".exe") and the programs around it, in a fixed
// order; the result is that of the last one (false only when the process list could not be
// read).
bool killSiblingPrograms(std::string_view softwareName, const ProcessEnder& endProcessByName);
