// The server base addresses and LAN test addresses declared in the name headers: deployment
// settings with defaults that point at the local stand-in services.
#include "shell/app_names.h"
#include "shell/deployment_settings.h"
#include "shell/notice_names.h"
#include "shell/passport_names.h"

namespace {

// Bases are joined with paths that begin with "/", so a base never keeps a trailing "/".
std::string baseAddress(const std::string& key, const char* environmentName, std::string_view fallback)
{
    std::string base = DeploymentSettings::installed().value(key, environmentName, fallback);
    while (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    return base;
}

}  // namespace

const std::string& kPassportBaseChina()
{
    static const std::string base =
        baseAddress("passportBaseChina", "KV_PASSPORT_BASE_CHINA", "http://127.0.0.1:8480");
    return base;
}

const std::string& kPassportBaseAus()
{
    static const std::string base =
        baseAddress("passportBaseAus", "KV_PASSPORT_BASE_AUS", "http://127.0.0.1:8481");
    return base;
}

const std::string& kPassportBaseMy()
{
    static const std::string base =
        baseAddress("passportBaseMy", "KV_PASSPORT_BASE_MY", "http://127.0.0.1:8482");
    return base;
}

const std::string& kAppBaseChina()
{
    static const std::string base =
        baseAddress("appBaseChina", "KV_APP_BASE_CHINA", "https://127.0.0.1:8443");
    return base;
}

const std::string& kAppBaseAus()
{
    static const std::string base = baseAddress("appBaseAus", "KV_APP_BASE_AUS", "http://127.0.0.1:8481");
    return base;
}

const std::string& kAppBaseMy()
{
    static const std::string base = baseAddress("appBaseMy", "KV_APP_BASE_MY", "http://127.0.0.1:8482/piano");
    return base;
}

const std::string& kAppBaseLan()
{
    static const std::string base = baseAddress("appBaseLan", "KV_APP_BASE_LAN", "http://127.0.0.1:8480");
    return base;
}

const std::string& kNoticeLanAddress()
{
    static const std::string address =
        DeploymentSettings::installed().value("noticeLanAddress", "KV_NOTICE_LAN_ADDRESS", "127.0.0.1:55560");
    return address;
}
