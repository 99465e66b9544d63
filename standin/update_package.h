// Making an update: zips a folder laid out as the install folder (files for the engine's own
// folder below "exe/"), encrypts it into a ".kv" package with the installation's passphrase,
// signs it when a publisher key is given, and publishes it in an update server's folder tree:
// the package, its update list (download entry with the package's MD5, remove groups) and the
// version's entry in the version list.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct PackageRequest {
    std::string sourceFolder;
    std::string serverRoot;                    // the update server's folder
    std::string baseUrl;                       // the server root as the engines reach it
    std::string editionFolder = "KV_Keyplay";  // the edition's folder on the server
    std::string code = "KV_Keyplay";           // the package code: the version file's name
    std::string version;                       // a safe version ID
    std::string codeText;                      // the "code" of the installation's code_online.json
    std::string updateState = "false";         // "remove", "remove_self", "true" or other
    std::vector<std::string> removeExe;
    std::vector<std::string> removeRes;
    std::string description;
    std::string signingKeyHex;  // the publisher's private key; empty: unsigned
};

struct PublishedPackage {
    std::string packagePath;
    std::string md5;
    std::string updateListUrl;
};

// Zips every file below the folder (names relative to it, "/" separated; the run bits kept).
bool zipFolder(const std::string& folder, const std::string& zipPath);

// Publishes the package; nothing (and the reason in error) when a step fails.
std::optional<PublishedPackage> publishUpdatePackage(const PackageRequest& request, std::string& error);

// The file whose download tells the engines that the server is reachable.
void ensureNetworkTestFile(const std::string& serverRoot);
