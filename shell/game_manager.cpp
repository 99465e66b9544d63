#include "shell/game_manager.h"

#include "platform/os/program_path.h"
#include "platform/stage/director.h"
#include "platform/stage/http_client.h"
#include "platform/stage/log.h"
#include "shell/app_names.h"
#include "shell/internal/json_post.h"
#include "shell/json_helpers.h"
#include "shell/passport_names.h"

GameManager::GameManager() {
    const std::string program = exePath();
    installFolder_ = program.substr(0, program.rfind('/') + 1);
}

GameManager* GameManager::getInstance() {
    static GameManager instance;
    return &instance;
}

std::string GameManager::getUrl(const std::string& path) {
    switch (region_) {
        case 0: baseUrl_ = kAppBaseChina(); break;
        case 1: baseUrl_ = kAppBaseAus(); break;
        case 2: baseUrl_ = kAppBaseMy(); break;
        default: break;
    }
    return baseUrl_ + path;
}

void GameManager::postJson(const std::string& path, const std::map<std::string, std::string>& fields,
                           stage::Ref* target, const stage::HttpResponseCallback& callback, const std::string& tag) {
    JsonBody body;
    for (const auto& [name, value] : fields) {
        body.addString(name, value);
    }
    shell_internal::sendJsonPost(getUrl(path), body.toString(), target, callback, tag);
}

void GameManager::backToLogin() {
    stage::HttpClient::destroyInstance();
    stage::Scene* scene = loginSceneMaker_ ? loginSceneMaker_() : nullptr;
    if (scene == nullptr) {
        stage::log("backToLogin: no login page to show");
        return;
    }
    stage::Director::getInstance()->replaceScene(scene);
}

std::string GameManager::exePath() {
    static const std::string path = os::programPath();
    return path;
}

std::int32_t regionNumber(const std::string& regionKey) {
    if (regionKey == kServerChinese) return 0;
    if (regionKey == kServerAus) return 1;
    if (regionKey == kServerMy) return 2;
    return -1;
}

std::int32_t languageNumber(const std::string& languageKey) {
    return languageKey == kLanguageChinese ? 0 : 1;
}
