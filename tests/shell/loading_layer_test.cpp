/*
 * Checks KVPLoadingLayer, which every GVScene carries hidden on top. The create notice shows it
 * and starts a 100-second give-up, and each create starts its own. A single remove notice hides it
 * and cancels every pending give-up. A give-up shows a "Not connected to server." dialog, hides
 * the layer and signs the user out. While shown, the layer keeps key presses from the page below,
 * and a scene change leaves the new scene's layer hidden with the old layer's observers gone. The
 * tests post the notices and advance the driver by frames or seconds. A local JSON server shows
 * that an answer arriving after a give-up is dropped.
 */
#include "shell/kvp_loading_layer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/stage/event_dispatcher.h"
#include "platform/stage/http_response.h"
#include "platform/stage/notification_center.h"
#include "shell/game_manager.h"
#include "shell/gv_scene.h"
#include "shell/kvp_dialog_board.h"
#include "shell/loading_notices.h"
#include "tests/shell/json_answer_server.h"
#include "tests/support/screen_fixture/screen_test.h"

namespace {

using stage::EventKeyboard;

class LoadingLayerTest : public ScreenTest {
protected:
    void SetUp() override
    {
        KVPLoginManager::getInstance()->setLanguage("English");
        KVPLoginManager::getInstance()->setSignedIn(true);
        scene_ = GVScene::create();
        driver.runScene(scene_);
    }

    KVPLoadingLayer* layer() const { return findLayer(scene_); }
    static KVPLoadingLayer* findLayer(const stage::Node* scene)
    {
        for (stage::Node* child : scene->getChildren()) {
            if (auto* layer = dynamic_cast<KVPLoadingLayer*>(child))
                return layer;
        }
        return nullptr;
    }
    static KVPDialogBoard* dialogOn(const stage::Node* node)
    {
        for (stage::Node* child : node->getChildren()) {
            if (auto* dialog = dynamic_cast<KVPDialogBoard*>(child))
                return dialog;
        }
        return nullptr;
    }
    static int dialogCount(const stage::Node* node)
    {
        int count = 0;
        for (stage::Node* child : node->getChildren())
            count += dynamic_cast<KVPDialogBoard*>(child) != nullptr;
        return count;
    }
    static void post(const std::string& name)
    {
        stage::NotificationCenter::getInstance()->postNotification(name);
    }

    GVScene* scene_ = nullptr;
};

TEST_F(LoadingLayerTest, EveryGVSceneCarriesAHiddenLoadingLayerOnTop)
{
    ASSERT_NE(layer(), nullptr);
    // Z order 999 keeps the layer above children added at lower orders.
    EXPECT_EQ(layer()->getLocalZOrder(), 999);
    EXPECT_FALSE(layer()->isShown());
    EXPECT_EQ(KVPLoadingLayer::getInstance(), layer());
}

TEST_F(LoadingLayerTest, ShowsOnCreateAndHidesOnRemoveWithoutEverGivingUp)
{
    post(kNoticeCreateLoadingLayer);
    driver.advanceFrames(10);
    EXPECT_TRUE(layer()->isShown());
    // The "Panel" node at opacity 180 dims the page below.
    EXPECT_EQ(driver.find("Panel")->getOpacity(), 180);
    post(kNoticeRemoveLoadingLayer);
    driver.advanceFrames(10);
    EXPECT_FALSE(layer()->isShown());
    EXPECT_FALSE(driver.find("Panel")->isVisible());

    // Long after a remove, no late give-up fires.
    driver.advanceSeconds(200);
    EXPECT_EQ(dialogOn(layer()), nullptr);
}

TEST_F(LoadingLayerTest, GivesUpAfterExactly100SecondsWithMessage404)
{
    post(kNoticeCreateLoadingLayer);
    // 5999 frames leave the layer one frame short of 100 s at the driver's 60 frames a second. The
    // give-up fires on frame 6000.
    driver.advanceFrames(5999);
    EXPECT_EQ(dialogOn(layer()), nullptr);
    driver.advanceFrames(1);
    KVPDialogBoard* dialog = dialogOn(layer());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getMessage(), L"Not connected to server.");
    EXPECT_FALSE(layer()->isShown());
    // A give-up also signs the user out.
    EXPECT_FALSE(KVPLoginManager::getInstance()->isSignedIn());
}

// A test waits for a server's answer by running frames. However fast the frames run and however
// slowly the answer comes on a busy machine, the give-up must not fire before 100 s of real time.
TEST_F(LoadingLayerTest, AWaitForASlowAnswerNeverLetsTheGiveUpFireEarly)
{
    post(kNoticeCreateLoadingLayer);
    std::atomic<bool> answered{false};
    // The fake answer comes after 1.5 s of real time. runFramesUntil may run many frames
    // meanwhile, and these must not add up to 100 s.
    const std::jthread server([&answered] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        answered = true;
    });
    ASSERT_TRUE(runFramesUntil([&answered] { return answered.load(); }));
    EXPECT_TRUE(layer()->isShown());
    EXPECT_EQ(dialogOn(layer()), nullptr);
}

// Creates at 0 s and 30 s. At 101 s only the first has given up, so there is one dialog. At 131 s
// the second has too, so there are two. Creates at 131 s and 161 s are both cancelled by the
// remove at 171 s, so the count stays at two.
TEST_F(LoadingLayerTest, EachCreateGivesUpOnItsOwnUntilOneRemoveCancelsThemAll)
{
    post(kNoticeCreateLoadingLayer);
    driver.advanceSeconds(30);
    post(kNoticeCreateLoadingLayer);
    driver.advanceSeconds(71);
    EXPECT_EQ(dialogCount(layer()), 1);
    driver.advanceSeconds(30);
    EXPECT_EQ(dialogCount(layer()), 2);

    post(kNoticeCreateLoadingLayer);
    driver.advanceSeconds(30);
    post(kNoticeCreateLoadingLayer);
    driver.advanceSeconds(10);
    post(kNoticeRemoveLoadingLayer);
    driver.advanceSeconds(200);
    EXPECT_EQ(dialogCount(layer()), 2);
}

TEST_F(LoadingLayerTest, ShownItKeepsKeyPressesButNotReleasesFromThePageBelow)
{
    std::vector<std::string> heard;
    auto* page = stage::Layer::create();
    scene_->addChild(page);
    auto* keys = stage::EventListenerKeyboard::create();
    keys->onKeyPressed = [&heard](EventKeyboard::KeyCode, stage::Event*) { heard.push_back("pressed"); };
    keys->onKeyReleased = [&heard](EventKeyboard::KeyCode, stage::Event*) { heard.push_back("released"); };
    page->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, page);

    // Before the layer shows, the press and the release both reach the page. After it shows, only
    // the release does.
    driver.pressKey(EventKeyboard::KeyCode::KEY_A);
    post(kNoticeCreateLoadingLayer);
    driver.advanceFrames(2);
    driver.pressKey(EventKeyboard::KeyCode::KEY_A);
    EXPECT_EQ(heard, (std::vector<std::string>{"pressed", "released", "released"}));
}

TEST_F(LoadingLayerTest, ASceneChangeWhileShownLeavesTheNewLayerHiddenAndTheOldTimeOutDead)
{
    post(kNoticeCreateLoadingLayer);
    driver.advanceFrames(2);
    auto* next = GVScene::create();
    driver.runScene(next);
    KVPLoadingLayer* nextLayer = findLayer(next);
    ASSERT_NE(nextLayer, nullptr);
    EXPECT_FALSE(nextLayer->isShown());
    EXPECT_EQ(KVPLoadingLayer::getInstance(), nextLayer);
    driver.advanceSeconds(150);
    // The give-up started on the old scene never fires on the new layer.
    EXPECT_EQ(dialogOn(nextLayer), nullptr);
    // The old scene's layer went with its scene, and with it its observers.
    EXPECT_EQ(stage::NotificationCenter::getInstance()->getObserverCount(kNoticeCreateLoadingLayer), 1u);
}

TEST_F(LoadingLayerTest, ALayerThatGoesIsNeverTheCurrentOneAgain)
{
    driver.runScene(stage::Scene::create());  // a game: no loading layer
    driver.advanceFrames(1);
    // A plain scene has no loading layer, so no observer remains for the create notice.
    EXPECT_EQ(stage::NotificationCenter::getInstance()->getObserverCount(kNoticeCreateLoadingLayer), 0u);
    auto* next = GVScene::create();
    ASSERT_NE(next, nullptr);
    driver.runScene(next);
    // getInstance moves to the new GVScene's layer, never back to the one that left.
    EXPECT_EQ(KVPLoadingLayer::getInstance(), findLayer(next));
}

TEST_F(LoadingLayerTest, AnAnswerArrivingAfterTheGiveUpNeverReachesItsPage)
{
    shell_testing::JsonAnswerServer server;
    GameManager* game = GameManager::getInstance();
    game->setRegion(9);  // keeps the test server's base
    game->setBaseUrl(server.base());
    std::vector<std::string> answered;
    const auto record = [&answered](stage::HttpClient*, stage::HttpResponse* response) {
        answered.push_back(response->getHttpRequest()->getTag());
    };
    post(kNoticeCreateLoadingLayer);
    game->postJson("/hold", {}, nullptr, record, "held");
    // The held request is pending at the server before the give-up is run.
    server.waitForHeldRequest();
    // 101 s passes the 100 s give-up while the held request is still open.
    driver.advanceSeconds(101);
    ASSERT_NE(dialogOn(layer()), nullptr);
    server.release();

    // A second request shows that answers still arrive. Three more frames give the held answer
    // time to come back, and it must never reach its callback.
    game->postJson("/probe", {}, nullptr, record, "probe");
    ASSERT_TRUE(runFramesUntil([&answered] { return !answered.empty(); }));
    driver.advanceFrames(3);
    EXPECT_EQ(answered, std::vector<std::string>{"probe"});
}

}  // namespace
