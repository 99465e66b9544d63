/*
 * Holds the signed-in session in one function-local static and builds application-server addresses
 * from the region number. It posts maps as flat JSON, rebuilds the login screen after a
 * disconnect, and turns region and language keys into their numbers.
 */
#include "shell/game_manager.h"

#include "platform/os/program_path.h"
#include "platform/stage/director.h"
#include "platform/stage/http_client.h"
#include "shell/app_names.h"
#include "shell/gv_scene.h"
#include "shell/internal/json_post.h"
#include "shell/json_helpers.h"
#include "shell/kvp_dialog_board.h"
#include "shell/passport_names.h"
#include "shell/screen_makers.h"
#include "shell/song_package.h"

namespace {

// "You have been disconnected!"
constexpr int kDisconnectedMessageCode = 999;

}  // namespace

GameManager::GameManager()
{
    const std::string program = exePath();
    // rfind gives the last "/", so "C:/KV/game.exe" yields "C:/KV/". With no "/" at all, npos + 1
    // wraps to 0 and the folder is "".
    installFolder_ = program.substr(0, program.rfind('/') + 1);
}

GameManager* GameManager::getInstance()
{
    static GameManager instance;
    return &instance;
}

std::string GameManager::getUrl(const std::string& path)
{
    // The base is rewritten on every call. A region outside 0 to 2 keeps whatever base was there,
    // so with none set the result is the path alone.
    switch (region_) {
    case 0:
        baseUrl_ = kAppBaseChina();
        break;
    case 1:
        baseUrl_ = kAppBaseAus();
        break;
    case 2:
        baseUrl_ = kAppBaseMy();
        break;
    default:
        break;
    }
    return baseUrl_ + path;
}

void GameManager::postJson(const std::string& path, const std::map<std::string, std::string>& fields,
                           stage::Ref* target, const stage::HttpResponseCallback& callback,
                           const std::string& tag)
{
    JsonBody body;
    // std::map iterates in key order, so the JSON members come out sorted by name.
    for (const auto& [name, value] : fields) {
        body.addString(name, value);
    }
    shell_internal::sendJsonPost(getUrl(path), body.toString(), target, callback, tag);
}

void GameManager::backToLogin()
{
    // Destroying the client first drops pending requests, so their callbacks cannot reach the
    // pages about to be replaced.
    stage::HttpClient::destroyInstance();
    auto* scene = GVScene::create();
    stage::Layer* login = makeScreen(screenMakers().loginPage, "loginPage");
    // Requests are already dropped at this point, even when no screen can be shown.
    if (scene == nullptr || login == nullptr)
        return;
    if (auto* dialog = KVPDialogBoard::create(kDisconnectedMessageCode, -1)) {
        login->addChild(dialog);
    }
    scene->addChild(login, 1);
    stage::Director::getInstance()->replaceScene(scene);
}

std::string GameManager::exePath()
{
    // The local static is filled once, and C++ makes its first initialization thread-safe.
    static const std::string path = os::programPath();
    return path;
}

bool GameManager::unzipAndDelete(const std::string& zipPath, const std::string& folder)
{
    return unpackSongPackage(zipPath, folder);
}

std::int32_t regionNumber(const std::string& regionKey)
{
    if (regionKey == kServerChinese)
        return 0;
    if (regionKey == kServerAus)
        return 1;
    if (regionKey == kServerMy)
        return 2;
    return -1;
}

std::int32_t languageNumber(const std::string& languageKey)
{
    // Every key other than kLanguageChinese, "" included, gives 1, which is English.
    return languageKey == kLanguageChinese ? 0 : 1;
}

std::string languageLayoutFile(const std::string& name)
{
    // Language 0 gives "<name>.csb" and every other value "<name>_en.csb".
    return name + (GameManager::getInstance()->getLanguage() != 0 ? "_en.csb" : ".csb");
}
