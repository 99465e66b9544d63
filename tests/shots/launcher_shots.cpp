// The launcher's update window in every panel it shows: checking, up to date, offline, a new
// version offered, updating with its percentage, done, the notice over it and an
// error. A fake engine on a free loopback port sends the engine's status messages, each on a
// connection of its own, as the update engine does; hooks keep every process alive.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "launcher/date.h"
#include "launcher/update_scene.h"
#include "platform/stage/scene.h"
#include "platform/stage/test_driver.h"
#include "tests/shots/shot.h"
#include "tests/support/polling/frames_until.h"
#include "tests/support/socket_peer/socket_peer.h"

namespace {

using namespace std::chrono_literals;

class LauncherShots : public ::testing::Test {
protected:
    void SetUp() override
    {
        shots::useBuildResources();
        // The build tree stands for the install folder: its res/ holds the window's layouts.
        Date::getInstance()->setValue(std::string("KV_Keyplay*") + KV_BUILD_DIR + "/");
        LauncherOptions options;
        options.port = 0;
        options.conversation.endProcessByName = [](std::string_view) { return true; };
        options.conversation.exitProcess = [](int) {};
        options.conversation.receivePause = 1ms;
        options.conversation.afterSuccess = 1ms;
        options.startUpgrader = [](const std::string&) {};
        layer_ = UpdateScene::create(std::move(options));
        ASSERT_NE(layer_, nullptr) << ::testing::PrintToString(driver_.logLines());
        stage::Scene* scene = stage::Scene::create();
        scene->addChild(layer_);
        driver_.runScene(scene);
    }

    // A new engine connection sends the message; frames run until the panel shows it.
    void send(const std::string& message, const std::string& panel, const std::string& shown)
    {
        engines_.push_back(std::make_unique<SocketPeer>(layer_->statusPort()));
        ASSERT_TRUE(engines_.back()->isConnected());
        ASSERT_TRUE(engines_.back()->send(message + "\n"));
        ASSERT_TRUE(frameUntil([&] {
            const stage::Node* node = driver_.find(panel);
            return node != nullptr && node->isVisible() &&
                driver_.visibleTree().find(shown) != std::string::npos;
        })) << message;
    }

    // Runs frames, never ahead of the wall clock, until the condition holds: the connection
    // threads' changes arrive in frames.
    ::testing::AssertionResult frameUntil(const std::function<bool()>& condition)
    {
        return framesUntil("the window's change", condition, [this] { driver_.advanceFrames(1); });
    }

    UpdateScene* layer_ = nullptr;
    std::vector<std::unique_ptr<SocketPeer>> engines_;
    // Last: it ends first, and with it the scene's connection threads.
    stage::TestDriver driver_{stage::Size(700, 529)};
};

TEST_F(LauncherShots, EveryPanelOfTheUpdateWindow)
{
    EXPECT_THAT(shots::take("launcher/checking"), ::testing::IsEmpty());

    // Only the layout could show the up-to-date panel at start; it is shown here by hand.
    stage::Node* first = driver_.find("Panel_first");
    stage::Node* upToDate = driver_.find("Panel_tile");
    ASSERT_TRUE(first != nullptr && upToDate != nullptr);
    first->setVisible(false);
    upToDate->setVisible(true);
    EXPECT_THAT(shots::take("launcher/up_to_date"), ::testing::IsEmpty());
    upToDate->setVisible(false);

    send(R"({"Network_Anomalies":true})", "Panel_offline", "Button_offline");
    EXPECT_THAT(shots::take("launcher/offline"), ::testing::IsEmpty());

    send(R"({"Version_Info":true,"LocalVersion":"1.0.9","NewVersion":"1.0.10","UpdateState":true})",
         "Panel_main", "\"1.0.10\"");
    EXPECT_THAT(shots::take("launcher/new_version"), ::testing::IsEmpty());

    send(R"({"Update_Progress":true,"UpdateProgress":42.5,"LocalVersion":"1.0.9","UpdateVersion":"1.0.10",)"
         R"("UpdateState":false})",
         "Panel_updating", "42.50%");
    EXPECT_THAT(shots::take("launcher/updating"), ::testing::IsEmpty());

    send(R"({"Update_Success":true,"LocalVersion":"1.0.10","NewVersion":"1.0.10"})", "Panel_end",
         "\"1.0.10\"");
    EXPECT_THAT(shots::take("launcher/done"), ::testing::IsEmpty());

    send(R"({"Show_Notice":true})", "Panel_end", "Text_tip");
    EXPECT_THAT(shots::take("launcher/notice"), ::testing::IsEmpty());
    // The notice's own button puts it away (the tip layer is the one holding "Text_tip").
    const stage::Node* tip = driver_.find("Text_tip");
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(driver_.tap(tip->getParent()->getChildByName("Button_yes")));
    ASSERT_FALSE(tip->getParent()->isVisible());

    // "下载失败，请检查网络" as the engine sends it, in code page 936.
    send(
        "{\"Error\":true,\"ErrorString\":\"\xcf\xc2\xd4\xd8\xca\xa7\xb0\xdc\xa3\xac\xc7\xeb\xbc\xec\xb2\xe9\xcd"
        "\xf8\xc2\xe7\"}",
        "Panel_error", "下载失败");
    EXPECT_THAT(shots::take("launcher/error"), ::testing::IsEmpty());
}

}  // namespace
