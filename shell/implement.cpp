/*
 * Handles the chosen child in two steps. First it checks the index, stores language, region, child
 * and token in GameManager, stops old downloads and posts the song-library request. The answer
 * callback then checks the answer's shape and tag and reports a non-zero code with a dialog.
 * Otherwise it reads the library into GameManager and GVSingle and replaces the running scene with
 * a new one holding the home page. The bad-index, error-code and success paths post the
 * remove-loading notice; dropped answers do not.
 */
#include "shell/implement.h"

#include "platform/stage/director.h"
#include "platform/stage/log.h"
#include "platform/stage/notification_center.h"
#include "shell/app_names.h"
#include "shell/download_manager.h"
#include "shell/game_manager.h"
#include "shell/gv_scene.h"
#include "shell/gv_single.h"
#include "shell/kvp_dialog_board.h"
#include "shell/kvp_login_manager.h"
#include "shell/loading_notices.h"
#include "shell/screen_makers.h"
#include "shell/server_answer.h"
#include "shell/song_library.h"

void Implement::onChildSelected(std::string token)
{
    const KVPLoginManager* login = KVPLoginManager::getInstance();
    GameManager* state = GameManager::getInstance();
    const std::vector<ChildRecord> children = login->getChildren();
    const std::int32_t index = login->getChildIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= children.size()) {
        stage::log("chosen child %d is not in the list of %zu children", index, children.size());
        stage::NotificationCenter::getInstance()->postNotification(kNoticeRemoveLoadingLayer);
        return;
    }

    state->setLanguage(languageNumber(login->getLanguage()));
    // The region changes only when regionNumber gives zero or more; a negative result keeps the
    // stored region.
    if (const std::int32_t region = regionNumber(login->getServer()); region >= 0) {
        state->setRegion(region);
    }
    // This is a copy, so the token goes onto GameManager's child without touching
    // KVPLoginManager's list.
    ChildRecord child = children[static_cast<std::size_t>(index)];
    child.token = token;
    state->setChild(child);
    state->setToken(token);
    state->setChildChosen(true);

    // Downloads started for the previous child end before this child's library is asked for.
    DownloadManager::destroyAll();
    state->postJson(
        kAppMusicLibrary, {{"tokenId", token}}, nullptr,
        [this](stage::HttpClient* client, stage::HttpResponse* response) { onMusicList(client, response); },
        kTagChildMusicList);
}

void Implement::onMusicList(stage::HttpClient* client, stage::HttpResponse* response)
{
    // A null client is treated as no answer at all.
    if (client == nullptr) {
        return;
    }
    const ServerAnswer answer = readServerAnswer(response);
    if (!answer.hasCommonShape() || answer.tag != kTagChildMusicList) {
        stage::log("song library dropped: %s", answer.error.empty() ? "another tag" : answer.error.c_str());
        return;
    }
    stage::NotificationCenter* notices = stage::NotificationCenter::getInstance();
    stage::Scene* running = stage::Director::getInstance()->getRunningScene();
    if (answer.code != 0) {
        // Shown at once rather than after the loading layer's 100 s; code 4 (the sign-in
        // expired) ends the sign-in, and closing its dialog leads to the login page.
        notices->postNotification(kNoticeRemoveLoadingLayer);
        if (running != nullptr) {
            // Only the sign-in-expired code is shown as itself. Every other code uses the table's
            // -1 row with the code as its extra value, so code 7 shows the validation-error text
            // followed by 7.
            const bool known = answer.code == kAnswerCodeSignInExpired;
            // Z-order 1000 puts the dialog above the loading layer, which sits at 999 on the same
            // scene.
            running->addChild(KVPDialogBoard::create(known ? answer.code : -1, answer.code), 1000);
        }
        return;
    }

    // No "returnData" or "data" reads as no categories.
    static const rapidjson::Value noCategories;
    const rapidjson::Value* data = &noCategories;
    const rapidjson::Value& body = answer.document.document;
    if (const auto returnData = body.FindMember("returnData");
        returnData != body.MemberEnd() && returnData->value.IsObject()) {
        if (const auto member = returnData->value.FindMember("data");
            member != returnData->value.MemberEnd()) {
            data = &member->value;
        }
    }
    // The library is filled before the home page is made below.
    readSongLibrary(*data, *GameManager::getInstance(), *GVSingle::getInstance());

    // The new scene's init calls handOver, so this scene's loading layer becomes the current one.
    auto* scene = GVScene::create();
    if (stage::Layer* home = makeScreen(screenMakers().homePage, "homePage")) {
        scene->addChild(home);
    }
    stage::Director::getInstance()->replaceScene(scene);
    // Posted after the switch, so it reaches every loading layer still observing the notice,
    // including the new scene's.
    notices->postNotification(kNoticeRemoveLoadingLayer);
}
