// Checks our JSON layout files (the `.csb` names of the install folder) without the stage:
// that a node path exists with a fitting type, and that every key is one the loader knows.
// The format is described in platform/stage/README.md, "Layout files".
#pragma once

#include <rapidjson/document.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace layout_check {

// The whole file parsed; a document with a parse error when it is missing or malformed.
rapidjson::Document readJson(const std::filesystem::path& path);

// Names relative to installFolder of the files below its res/ and passport/ with that
// extension (".csb"), sorted.
std::vector<std::string> installedFiles(const std::filesystem::path& installFolder,
                                        const std::string& extension);

// "Panel/PianoKey{1..3}" -> Panel/PianoKey1, Panel/PianoKey2, Panel/PianoKey3; one range at most.
std::vector<std::string> expandRanges(const std::string& path);

// Walks child names from `root`; a "**" segment searches the whole tree below for the next
// name, depth first. Null when any step is missing.
const rapidjson::Value* findPath(const rapidjson::Value& root, std::string_view path);

// `wanted` is a loader type ("Button", "Layout" ...), "Widget" (any widget) or "Node" (any).
bool hasType(const rapidjson::Value& node, std::string_view wanted);

// One message per requirement of `nodes` (an object of path -> type) that `root` fails.
std::vector<std::string> missingNodes(const rapidjson::Value& root, const rapidjson::Value& nodes);

// One message per malformed node: unknown type or key, children not an array, or two
// children of one parent with the same name (the second could never be looked up).
std::vector<std::string> formatProblems(const rapidjson::Value& root);

}  // namespace layout_check
