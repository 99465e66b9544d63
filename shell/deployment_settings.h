// Deployment settings: values that differ between installations, such as the server base
// addresses. They come from "settings.json" in the install folder (one JSON object of text
// members) and each can be overridden by an environment variable; unset values keep
// defaults that point at the local stand-in services on 127.0.0.1.
#pragma once

#include <map>
#include <string>
#include <string_view>

class DeploymentSettings {
public:
    // The install folder's settings file, read once on first use.
    static const DeploymentSettings& installed();

    // Reads a settings file. A missing file gives no values; a file that is no JSON object
    // is logged to stderr and gives no values; members that are not texts are ignored.
    static DeploymentSettings loadFile(const std::string& path);
    static DeploymentSettings fromText(std::string_view json);

    // The environment variable `environmentName` when it is set and not empty, else the
    // file's member `key`, else `fallback`.
    std::string value(const std::string& key, const char* environmentName, std::string_view fallback) const;

private:
    bool readObject(std::string_view json);  // false when the text is no JSON object

    std::map<std::string, std::string, std::less<>> values_;
};

// A PEM file of certificate authorities trusted besides the system's, for tests and local
// installations: setting "caFile", environment KV_CA_FILE; "" for none. Certificate and host
// checks stay on either way. Read per call, as the environment may change.
std::string deploymentCaFile();

// The name of the settings file inside the install folder.
inline constexpr std::string_view kDeploymentSettingsFile = "settings.json";
