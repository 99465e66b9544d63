// Where the running program lives. The install folder is the folder of the real program
// file (symbolic links resolved), so every program finds res/, passport/ and its sibling
// programs beside itself whatever the working folder is.
#pragma once

#include <string>

namespace os {

// Real path of the running program (/proc/self/exe resolved); empty when it cannot be read.
std::string programPath();

// Folder of programPath(), ending in "/"; empty when the program path cannot be read.
std::string installFolder();

// The first command-line argument as the programs of the update chain pass it: one leading
// and then one trailing double quote removed; empty without an argument.
std::string firstArgument(int argc, const char* const* argv);

}  // namespace os
