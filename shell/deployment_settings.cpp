/*
 * Reads the install folder's settings file once into a map of its text members and answers each
 * lookup from the environment first, then the file, then the caller's fallback. The file is cached
 * for the whole process, while environment variables are read again on every lookup.
 */
#include "shell/deployment_settings.h"

#include <cstdio>
#include <cstdlib>

#include "platform/os/program_path.h"
#include "platform/os/whole_file.h"
#include "shell/json_helpers.h"

const DeploymentSettings& DeploymentSettings::installed()
{
    // This local static is built on the first call, and C++ makes that thread-safe. Later edits to
    // the file are not seen until the process restarts.
    static const DeploymentSettings settings =
        loadFile(os::installFolder() + std::string(kDeploymentSettingsFile));
    return settings;
}

DeploymentSettings DeploymentSettings::loadFile(const std::string& path)
{
    const std::optional<std::string> text = os::readWholeFile(path);
    // A missing or unreadable file gives empty settings with no log line, unlike a file that holds
    // no JSON object.
    if (!text) {
        return {};
    }
    DeploymentSettings settings;
    if (!settings.readObject(*text)) {
        std::fprintf(stderr, "settings: %s is no JSON object; defaults apply\n", path.c_str());
    }
    return settings;
}

DeploymentSettings DeploymentSettings::fromText(std::string_view json)
{
    DeploymentSettings settings;
    // The result of readObject is dropped here, so invalid text silently gives empty settings.
    settings.readObject(json);
    return settings;
}

bool DeploymentSettings::readObject(std::string_view json)
{
    const JsonDocument parsed = parseJson(json);
    if (!parsed.isParsed() || !parsed.document.IsObject()) {
        return false;
    }
    for (const auto& member : parsed.document.GetObject()) {
        if (member.value.IsString()) {
            // emplace never overwrites, so with duplicate members the first one wins:
            // {"a":"1","a":"2"} keeps "1".
            values_.emplace(std::string(member.name.GetString(), member.name.GetStringLength()),
                            std::string(member.value.GetString(), member.value.GetStringLength()));
        }
    }
    return true;
}

std::string DeploymentSettings::value(const std::string& key, const char* environmentName,
                                      std::string_view fallback) const
{
    // An empty variable counts as unset, so KV_CA_FILE="" cannot clear a "caFile" given in the
    // file.
    if (const char* overridden = std::getenv(environmentName); overridden != nullptr && *overridden != '\0') {
        return overridden;
    }
    if (const auto found = values_.find(key); found != values_.end()) {
        return found->second;
    }
    return std::string(fallback);
}

std::string deploymentCaFile()
{
    return DeploymentSettings::installed().value("caFile", "KV_CA_FILE", "");
}
