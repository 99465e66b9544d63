/*
 * Reads layout JSON and answers the asset tests' questions about it. readJson and installedFiles
 * find and parse the files; findPath and missingNodes look nodes up by name path and compare their
 * types with wanted ones; formatProblems walks the whole tree and reports types and keys that the
 * tables below do not allow. The key tables alone decide what isKnownKey accepts, so a key absent
 * from them is reported on every layout that uses it. A node without a string "type" counts as a
 * "Node" everywhere.
 */
#include "tests/assets/layout_checker.h"

#include "platform/os/whole_file.h"

#include <algorithm>
#include <array>
#include <set>

namespace layout_check {
namespace {

// Widget types: they accept the widget keys and match "Widget" in hasType.
constexpr std::array kWidgetTypes{"Layout", "Panel",     "Button",   "CheckBox",
                                  "Text",   "ImageView", "ListView", "ScrollView"};
// Further types that pass the type check.
constexpr std::array kOtherTypes{"Node", "Sprite", "Particle"};

// Keys that any node may carry, whatever its type.
constexpr std::array kNodeKeys{"type",  "name",     "tag",     "zOrder",  "position", "anchor",   "size",
                               "scale", "rotation", "visible", "opacity", "color",    "children", "frames"};
// Accepted only on a layout's top node, through the isRoot flag.
constexpr std::array kRootKeys{"frameRate", "timelines"};
constexpr std::array kWidgetKeys{"touchEnabled", "enabled", "bright", "highlighted", "swallowTouches"};
constexpr std::array kBackgroundKeys{"backgroundImage", "backgroundColor", "backgroundOpacity", "clipping"};
constexpr std::array kButtonKeys{"normal",        "pressed",  "disabled",  "title",      "titleColor",
                                 "titleFontSize", "fontSize", "titleFont", "pressedZoom"};
constexpr std::array kCheckBoxKeys{"background",         "backgroundSelected", "cross",
                                   "backgroundDisabled", "crossDisabled",      "selected"};
constexpr std::array kTextKeys{"text", "font", "fontSize", "textColor", "hAlign", "vAlign", "areaSize"};
constexpr std::array kScrollKeys{"direction", "bounce", "innerSize", "scrollBar"};

template <std::size_t N> bool contains(const std::array<const char*, N>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A node without a string type is checked against the node keys only and matches only a wanted
// "Node".
std::string typeOf(const rapidjson::Value& node)
{
    const auto type = node.FindMember("type");
    if (type == node.MemberEnd() || !type->value.IsString()) {
        return "Node";
    }
    return type->value.GetString();
}

// Empty for a missing or non-string name; formatProblems shows it as "(unnamed)" and never counts
// it as a duplicate.
std::string nameOf(const rapidjson::Value& node)
{
    const auto name = node.FindMember("name");
    return name != node.MemberEnd() && name->value.IsString() ? name->value.GetString() : "";
}

const rapidjson::Value* childrenOf(const rapidjson::Value& node)
{
    const auto children = node.FindMember("children");
    if (children == node.MemberEnd() || !children->value.IsArray()) {
        return nullptr;
    }
    return &children->value;
}

// Only direct children are looked at, and the first with the name is returned, so a later child of
// that name is never reached.
const rapidjson::Value* childNamed(const rapidjson::Value& node, std::string_view name)
{
    if (const auto* children = childrenOf(node)) {
        for (const auto& child : children->GetArray()) {
            if (child.IsObject() && nameOf(child) == name) {
                return &child;
            }
        }
    }
    return nullptr;
}

// Depth first in child order, so the first match in document order wins, not the shallowest.
// Example: children [A{children:[X]}, X] finds the X under A.
const rapidjson::Value* searchBelow(const rapidjson::Value& node, std::string_view name)
{
    if (const auto* children = childrenOf(node)) {
        for (const auto& child : children->GetArray()) {
            if (!child.IsObject()) {
                continue;
            }
            if (nameOf(child) == name) {
                return &child;
            }
            if (const auto* found = searchBelow(child, name)) {
                return found;
            }
        }
    }
    return nullptr;
}

// Node keys, and root keys on the top node, fit any type; beyond them, Sprite, ImageView and
// Particle take only their one picture key.
bool isKnownKey(const std::string& type, std::string_view key, bool isRoot)
{
    if (contains(kNodeKeys, key) || (isRoot && contains(kRootKeys, key))) {
        return true;
    }
    if (type == "Sprite" || type == "ImageView") {
        return key == "image";
    }
    if (type == "Particle") {
        return key == "file";
    }
    // A widget key on a type outside kWidgetTypes, such as "Node", is refused here without
    // reaching the per-type tables.
    if (contains(kWidgetKeys, key)) {
        return contains(kWidgetTypes, type);
    }
    if (type == "Layout" || type == "Panel") {
        return contains(kBackgroundKeys, key);
    }
    if (type == "Button") {
        return contains(kButtonKeys, key);
    }
    if (type == "CheckBox") {
        return contains(kCheckBoxKeys, key);
    }
    if (type == "Text") {
        return contains(kTextKeys, key);
    }
    // Scroll and list views also take the background keys, and a ListView also takes
    // "itemsMargin".
    if (type == "ScrollView" || type == "ListView") {
        return contains(kScrollKeys, key) || contains(kBackgroundKeys, key) ||
            (type == "ListView" && key == "itemsMargin");
    }
    // "Node" and unknown types accept nothing beyond the node keys.
    return false;
}

// Reports without stopping: keys of a node with an unknown type are still checked, and a non-array
// "children" ends only that branch.
void collectProblems(const rapidjson::Value& node, const std::string& where, bool isRoot,
                     std::vector<std::string>& problems)
{
    if (!node.IsObject()) {
        problems.push_back(where + ": a node must be a JSON object");
        return;
    }
    const std::string type = typeOf(node);
    if (!contains(kWidgetTypes, type) && !contains(kOtherTypes, type)) {
        problems.push_back(where + ": unknown type " + type);
    }
    for (const auto& member : node.GetObject()) {
        const std::string key = member.name.GetString();
        if (!isKnownKey(type, key, isRoot)) {
            problems.push_back(where + ": key \"" + key + "\" means nothing on a " + type);
        }
    }
    const auto children = node.FindMember("children");
    if (children == node.MemberEnd()) {
        return;
    }
    if (!children->value.IsArray()) {
        problems.push_back(where + ": \"children\" must be an array");
        return;
    }
    // Names must be unique only per parent. Example: two children named "OK" under the root report
    // "(root)/OK: a second child..." once, for the second.
    std::set<std::string> names;
    for (const auto& child : children->value.GetArray()) {
        const std::string name = child.IsObject() ? nameOf(child) : "";
        const std::string path = where + "/" + (name.empty() ? "(unnamed)" : name);
        if (!name.empty() && !names.insert(name).second) {
            problems.push_back(path + ": a second child of this name cannot be looked up");
        }
        // Non-object children are passed on too, so the recursion reports them as not objects;
        // every child is checked with isRoot false.
        collectProblems(child, path, false, problems);
    }
}

}  // namespace

rapidjson::Document readJson(const std::filesystem::path& path)
{
    // A missing file reads as empty text, and parsing empty text sets a parse error, which is how
    // callers see a missing file.
    const std::string text = os::readWholeFile(path.string()).value_or(std::string());
    rapidjson::Document document;
    document.Parse(text.c_str());
    return document;
}

std::vector<std::string> installedFiles(const std::filesystem::path& installFolder,
                                        const std::string& extension)
{
    std::vector<std::string> names;
    // A missing top folder is skipped, since the directory iterator would throw on it.
    for (const char* top : {"res", "passport"}) {
        if (!std::filesystem::is_directory(installFolder / top))
            continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(installFolder / top)) {
            if (entry.path().extension() == extension) {
                names.push_back(entry.path().lexically_relative(installFolder).generic_string());
            }
        }
    }
    // Sorted because the order of directory iteration is unspecified.
    std::sort(names.begin(), names.end());
    return names;
}

// Only the first "{" counts, and ".." and "}" must follow it in that order, or the path comes back
// unchanged; first > last yields nothing. Example: "K{2..4}.png" gives K2.png, K3.png, K4.png.
std::vector<std::string> expandRanges(const std::string& path)
{
    const auto open = path.find('{');
    const auto dots = path.find("..", open);
    const auto close = path.find('}', open);
    if (open == std::string::npos || dots == std::string::npos || close == std::string::npos ||
        !(open < dots && dots < close)) {
        return {path};
    }
    const int first = std::stoi(path.substr(open + 1, dots - open - 1));
    const int last = std::stoi(path.substr(dots + 2, close - dots - 2));
    std::vector<std::string> paths;
    for (int number = first; number <= last; ++number) {
        paths.push_back(path.substr(0, open) + std::to_string(number) + path.substr(close + 1));
    }
    return paths;
}

const rapidjson::Value* findPath(const rapidjson::Value& root, std::string_view path)
{
    const rapidjson::Value* node = &root;
    bool searchNext = false;
    while (node != nullptr && !path.empty()) {
        const auto slash = path.find('/');
        const std::string_view segment = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (segment == "**") {
            searchNext = true;
            continue;
        }
        node = searchNext ? searchBelow(*node, segment) : childNamed(*node, segment);
        searchNext = false;
    }
    return node;
}

// "Node" accepts every node, "Widget" any widget type, "Layout" also a Panel; any other wanted
// type must equal the node's exactly.
bool hasType(const rapidjson::Value& node, std::string_view wanted)
{
    const std::string type = typeOf(node);
    if (wanted == "Node") {
        return true;
    }
    if (wanted == "Widget") {
        return contains(kWidgetTypes, type);
    }
    if (wanted == "Layout") {
        return type == "Layout" || type == "Panel";
    }
    return type == wanted;
}

// Each key is expanded with expandRanges, and each path gives at most one message. Example:
// {"P/K{1..2}": "Button"} with K2 a Text gives "P/K2: a Text, wanted Button".
std::vector<std::string> missingNodes(const rapidjson::Value& root, const rapidjson::Value& nodes)
{
    std::vector<std::string> messages;
    for (const auto& requirement : nodes.GetObject()) {
        const std::string wanted = requirement.value.GetString();
        for (const auto& path : expandRanges(requirement.name.GetString())) {
            const auto* node = findPath(root, path);
            if (node == nullptr) {
                messages.push_back(path + ": missing");
            } else if (!hasType(*node, wanted)) {
                messages.push_back(path + ": a " + typeOf(*node) + ", wanted " + wanted);
            }
        }
    }
    return messages;
}

std::vector<std::string> formatProblems(const rapidjson::Value& root)
{
    std::vector<std::string> problems;
    // Only the top node is checked with isRoot true, so frameRate and timelines are accepted there
    // alone.
    collectProblems(root, "(root)", true, problems);
    return problems;
}

}  // namespace layout_check
