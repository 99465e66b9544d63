// Where the update engine looks on the servers: the six endpoints (built in, or from the
// install folder's "res/Version/network.json") and the edition table that maps an edition
// name to its server folder and package code.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct UpdateEndpoints {
    std::string coursePackage;  // base + "/kovaro/update/coursePackage"; no step requests it
    std::string beatFolder;
    std::string keysFolder;
    std::string networkTestFile;
    std::string stageFolder;
    std::string keyplayFolder;

    // The endpoints below two bases, each ending in its folder's "/".
    static UpdateEndpoints fromBases(std::string_view coursePackageBase, std::string_view updateBase);
    // The installation's: the deployment settings "coursePackageBase" (KV_COURSE_PACKAGE_BASE)
    // and "updateBase" (KV_UPDATE_BASE), by default the local stand-in servers.
    static UpdateEndpoints builtIn();
};

// Reads the first line of network.json: one JSON object with "HTTP_POST_URL" and
// "UPDATE_URL" (a missing key counts as ""). Nothing when the file is missing or the line is
// no JSON object.
std::optional<UpdateEndpoints> readNetworkConfig(const std::string& path);

struct Edition {
    int index = 0;
    std::string code;  // the package code that names the edition's files
};

// The edition of a name (exact comparison); unknown names give edition 0.
Edition editionFor(std::string_view name);

// The edition's folder on the update server.
const std::string& editionFolder(const UpdateEndpoints& endpoints, int index);
