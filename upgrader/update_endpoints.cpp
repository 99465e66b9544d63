/*
 * Derives the server endpoints from two base URLs, taken from network.json or from the deployment
 * settings. It also maps an edition name to its index, package code and server folder.
 * editionFolder switches on the index that editionFor returns.
 */
#include "upgrader/update_endpoints.h"

#include "shell/deployment_settings.h"
#include "upgrader/json_text.h"

#include <array>
#include <fstream>

namespace {

// A missing or non-string member gives "", which fromBases turns into paths without a host, such
// as "/KV_Beat/".
std::string stringMember(const Json::Value& object, const char* name)
{
    const Json::Value& member = object[name];
    return member.isString() ? member.asString() : std::string();
}

}  // namespace

UpdateEndpoints UpdateEndpoints::fromBases(std::string_view coursePackageBase, std::string_view updateBase)
{
    const std::string update(updateBase);
    UpdateEndpoints endpoints;
    endpoints.coursePackage = std::string(coursePackageBase) + "/kovaro/update/coursePackage";
    endpoints.beatFolder = update + "/KV_Beat/";
    endpoints.keysFolder = update + "/KV_Keys/";
    endpoints.networkTestFile = update + "/KV_Beat/KVPK-BT-JR.json";
    endpoints.stageFolder = update + "/KV_Stage/";
    endpoints.keyplayFolder = update + "/KV_Keyplay/";
    return endpoints;
}

UpdateEndpoints UpdateEndpoints::builtIn()
{
    const DeploymentSettings& settings = DeploymentSettings::installed();
    // Each base falls back to a loopback address, on port 8480 or 8490, when neither the setting
    // nor the environment names one.
    return fromBases(settings.value("coursePackageBase", "KV_COURSE_PACKAGE_BASE", "http://127.0.0.1:8480"),
                     settings.value("updateBase", "KV_UPDATE_BASE", "http://127.0.0.1:8490"));
}

std::optional<UpdateEndpoints> readNetworkConfig(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::string firstLine;
    // Only the first line is parsed, so an object spread over several lines fails and the caller
    // falls back to the built-in endpoints.
    if (!file || !std::getline(file, firstLine)) {
        return std::nullopt;
    }
    const auto config = readJsonText(firstLine);
    if (!config || !config->isObject()) {
        return std::nullopt;
    }
    return UpdateEndpoints::fromBases(stringMember(*config, "HTTP_POST_URL"),
                                      stringMember(*config, "UPDATE_URL"));
}

Edition editionFor(std::string_view name)
{
    struct Row {
        std::string_view name;
        std::string_view englishName;
        int index;
        std::string_view code;
    };
    static constexpr std::array<Row, 6> kEditions = {{
        {"KV_Beat_Junior", "KV_Beat_Junior_EN", 0, "KVPK-BT-JR"},
        {"KV_Beat_Senior", "KV_Beat_Senior_EN", 1, "KVPK-BT-SR-ST"},
        {"KV_Keys_Junior", "KV_Keys_Junior_EN", 2, "KVPK-KY-JR"},
        {"KV_Keys_Senior", "KV_Keys_Senior_EN", 3, "KVPK-KY-SR-ST"},
        {"KV_Stage", "KV_Stage_EN", 4, "KV_Stage"},
        {"KV_Keyplay", "KV_Keyplay_EN", 5, "KV_Keyplay"},
    }};
    for (const Row& row : kEditions) {
        // Either the name or its _EN variant selects a row. An unknown name, the empty name
        // included, falls through to the first row.
        if (name == row.name || name == row.englishName) {
            return {row.index, std::string(row.code)};
        }
    }
    return {kEditions[0].index, std::string(kEditions[0].code)};
}

const std::string& editionFolder(const UpdateEndpoints& endpoints, int index)
{
    // Indexes 2 and 3 share the Keys folder, and 0, 1 and any index outside the table get the Beat
    // folder.
    switch (index) {
    case 2:
    case 3:
        return endpoints.keysFolder;
    case 4:
        return endpoints.stageFolder;
    case 5:
        return endpoints.keyplayFolder;
    default:
        return endpoints.beatFolder;
    }
}
