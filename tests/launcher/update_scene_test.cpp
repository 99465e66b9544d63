// The update screen on the headless back end: our layout files, a fake engine on a free
// loopback port, taps and keys through the test driver, and hooks that record ended
// programs, the launcher's exit and the engine start instead of doing them.
#include "launcher/update_scene.h"

#include "launcher/date.h"
#include "platform/stage/director.h"
#include "platform/stage/scene.h"
#include "platform/stage/sprite.h"
#include "platform/stage/test_driver.h"
#include "platform/stage/ui_button.h"
#include "platform/stage/ui_layout.h"
#include "tests/support/polling/frames_until.h"
#include "tests/support/socket_peer/socket_peer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using stage::EventKeyboard;

namespace {

// The repository's assets folder stands for the install folder (its res/ holds the layouts).
std::string installFolder()
{
    // KV_TEST_DATA_DIR is expected to contain "tests/launcher/data". Everything before that is the
    // repository root, and "assets/" is appended to it, so "/repo/tests/launcher/data" gives
    // "/repo/assets/". If the marker is missing, rfind yields npos and substr keeps the whole
    // path.
    const std::string data = KV_TEST_DATA_DIR;
    return data.substr(0, data.rfind("tests/launcher/data")) + "assets/";
}
// Computed once at static initialisation and shared by every test: the Date value, the expected
// start parameters and the expected resource folder all derive from it.
const std::string kInstallFolder = installFolder();

class UpdateSceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the layer is made: the first test expects the start hook to receive exactly
        // this text.
        Date::getInstance()->setValue("KV_Keyplay*" + kInstallFolder);
        // Port 0 asks for a free port. Tests read the real one back through statusPort().
        mLayer = makeLayer(0);
        // A fatal failure in SetUp skips the test body. The driver's log lines are printed to show
        // why creation failed.
        ASSERT_NE(mLayer, nullptr) << ::testing::PrintToString(mDriver.logLines());
        stage::Scene* scene = stage::Scene::create();
        scene->addChild(mLayer);
        mDriver.runScene(scene);
    }

    // Each hook records its call instead of acting. The recorded vectors that connection threads
    // can touch are guarded by mMutex.
    UpdateScene* makeLayer(std::uint16_t port)
    {
        LauncherOptions options;
        options.port = port;
        options.conversation.endProcessByName = [this](std::string_view name) {
            const std::lock_guard lock(mMutex);
            mEnded.emplace_back(name);
            // Reports failure only for the name stored in mFailingProgram and success for every
            // other name, which lets a test drive the path where a sibling cannot be ended.
            return name != mFailingProgram;
        };
        options.conversation.exitProcess = [this](int code) {
            const std::lock_guard lock(mMutex);
            mExitCodes.push_back(code);
        };
        // Short pauses keep each engine conversation within a few frames of the test's waits.
        options.conversation.receivePause = 1ms;
        options.conversation.afterSuccess = 1ms;
        options.startUpgrader = [this](const std::string& parameters) { mStarted.push_back(parameters); };
        return UpdateScene::create(std::move(options));
    }

    // Plays the engine: connects to the layer's status port. The check is an EXPECT, so a peer is
    // returned even when it failed to connect.
    std::unique_ptr<SocketPeer> engine()
    {
        auto peer = std::make_unique<SocketPeer>(mLayer->statusPort());
        EXPECT_TRUE(peer->isConnected());
        return peer;
    }

    // Runs frames, never ahead of the wall clock, until the condition holds: the connection
    // threads' changes arrive in frames.
    ::testing::AssertionResult frameUntil(const std::function<bool()>& condition)
    {
        // Each poll advances exactly one frame, so a change queued by a connection thread becomes
        // visible to the condition on a later frame.
        return framesUntil("the window's change", condition, [this] { mDriver.advanceFrames(1); });
    }

    bool visible(const std::string& path) const
    {
        const stage::Node* node = mDriver.find(path);
        // A path that finds no node counts as hidden instead of failing.
        return node != nullptr && node->isVisible();
    }
    bool shows(const std::string& text) const
    {
        // A plain substring search over the dump of visible nodes. Callers put quotes around
        // values such as "0%" to match a quoted text.
        return mDriver.visibleTree().find(text) != std::string::npos;
    }

    // Brings the version panel up through the engine, offering update or install.
    std::unique_ptr<SocketPeer> offer(bool update)
    {
        // The returned peer keeps the connection open: dropping it would hang up, and a hung-up
        // engine makes the launcher exit.
        auto peer = engine();
        // UpdateState picks the offer: true brings up the update button and false the install
        // button. The newline ends the message.
        EXPECT_TRUE(peer->send(
            std::string(
                R"({"Version_Info":true,"LocalVersion":"1.0.9","NewVersion":"1.0.10","UpdateState":)") +
            (update ? "true" : "false") + "}\n"));
        // Waits for both the panel and the new version text, so the whole Version_Info message has
        // been applied before the test taps.
        EXPECT_TRUE(frameUntil([&] { return visible("Panel_main") && shows("\"1.0.10\""); }));
        return peer;
    }

    // Returns a copy taken under the lock, so the test reads a snapshot while connection threads
    // may still append.
    std::vector<std::string> ended()
    {
        const std::lock_guard lock(mMutex);
        return mEnded;
    }
    std::vector<int> exitCodes()
    {
        const std::lock_guard lock(mMutex);
        return mExitCodes;
    }

    std::mutex mMutex;
    std::vector<std::string> mEnded;
    std::vector<int> mExitCodes;
    std::vector<std::string> mStarted;
    std::string mFailingProgram;
    UpdateScene* mLayer = nullptr;
    // Last: it ends first, and with it the scene's connection threads, which still call the
    // hooks above (an engine that hangs up makes the launcher exit).
    stage::TestDriver mDriver{stage::Size(700, 529)};
};

// Ended, in this order, while the layer is created. Tests compare against this list exactly.
const std::vector<std::string> kEnginesEndedAtStart = {"KV_Upgrader.exe", "KV_UpgraderSelf.exe"};

TEST_F(UpdateSceneTest, EndsOldEnginesAndStartsTheEngineOnceListening)
{
    EXPECT_EQ(ended(), kEnginesEndedAtStart);
    EXPECT_EQ(mStarted, std::vector<std::string>{"KV_Keyplay*" + kInstallFolder});
    EXPECT_EQ(mLayer->resourceFolder(), kInstallFolder + "res/");
    EXPECT_TRUE(visible("Panel_first"));
    EXPECT_FALSE(visible("Panel_main"));

    // A second launcher cannot listen on the same port: no layer, no engine.
    mStarted.clear();
    // The port is still held by the first layer, so creation fails before the start hook is
    // called.
    EXPECT_EQ(makeLayer(mLayer->statusPort()), nullptr);
    EXPECT_TRUE(mStarted.empty());
}

TEST_F(UpdateSceneTest, EnterInstallsWithoutEndingSiblingsWhileTheButtonEndsThemFirst)
{
    auto peer = offer(false);
    EXPECT_TRUE(visible("Panel_main/Button_install"));
    EXPECT_FALSE(visible("Panel_main/Button_update"));
    // Enter on the main panel answers the engine with the install choice without calling the end
    // hook: ended() still holds only the start names.
    mDriver.pressKey(EventKeyboard::KeyCode::KEY_ENTER);
    EXPECT_EQ(peer->receive(3000ms, "}"), R"({"IsInstall":true})");
    EXPECT_EQ(ended(), kEnginesEndedAtStart);
    // Until the first conversation's changes have all landed (the versions come last): one
    // still on its way would switch away from the panel that the next engine brings up.
    ASSERT_TRUE(
        frameUntil([&] { return visible("Panel_updating") && shows("\"0%\"") && shows("\"1.0.10\""); }));
    EXPECT_FALSE(visible("Panel_updating/Button_confirm"));
    EXPECT_TRUE(visible("Panel_updating/Button_yes"));
    // While installing, H leaves the open-program flag unset.
    mDriver.pressKey(EventKeyboard::KeyCode::KEY_H);  // no open-program choice while installing
    EXPECT_FALSE(mLayer->flags().m_openMainProgram);
    // Escape here calls no exit hook.
    mDriver.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    EXPECT_TRUE(exitCodes().empty());

    // A new engine connection brings the main panel up again for the tapped path.
    auto next = offer(false);
    ASSERT_TRUE(mDriver.tap("Panel_main/Button_install"));
    EXPECT_EQ(next->receive(3000ms, "}"), R"({"IsInstall":true})");
    const std::vector<std::string> all = ended();
    // Nine names in all: the two from start, followed by the seven programs the install button
    // ends, running from KV_Keyplay.exe to KV_Sender.exe.
    ASSERT_EQ(all.size(), 9U);
    EXPECT_EQ(all[2], "KV_Keyplay.exe");
    EXPECT_EQ(all[8], "KV_Sender.exe");
    EXPECT_TRUE(visible("Panel_updating/Panel_1/Text_Installing"));
    EXPECT_TRUE(visible("Panel_updating/Panel_1/Text_3"));
    EXPECT_FALSE(visible("Panel_updating/Panel_1/Text_2"));
}

TEST_F(UpdateSceneTest, SiblingsThatCannotBeEndedShowTheErrorAndMakeNoChoice)
{
    auto peer = offer(false);
    // Set only after offer, so the names ended at start are unaffected and only the button's
    // ending fails.
    mFailingProgram = "KV_Sender.exe";
    ASSERT_TRUE(mDriver.tap("Panel_main/Button_install"));
    EXPECT_TRUE(visible("Panel_error"));
    EXPECT_TRUE(shows("关闭进程失败，请重启电脑"));
    EXPECT_FALSE(mLayer->flags().m_installChosen);
    ASSERT_TRUE(mDriver.tap("Panel_error/Button_exit"));
    // The error panel's exit button calls the exit hook once, with code 0.
    EXPECT_EQ(exitCodes(), std::vector<int>{0});
}

TEST_F(UpdateSceneTest, PauseTwiceSwitchesThePicturesBackAndTheReplyCarriesIt)
{
    auto peer = offer(true);
    ASSERT_TRUE(mDriver.tap("Panel_main/Button_update"));
    EXPECT_EQ(peer->receive(3000ms, "}"), R"({"IsUpdate":true})");
    ASSERT_TRUE(frameUntil([&] { return visible("Panel_updating/Button_confirm"); }));
    const auto* pause = dynamic_cast<stage::ui::Button*>(mDriver.find("Panel_updating/Button_confirm"));
    ASSERT_NE(pause, nullptr);

    // The first press pauses and swaps both pictures to the resume pair.
    ASSERT_TRUE(mDriver.tap("Panel_updating/Button_confirm"));
    EXPECT_EQ(pause->getNormalPicture().name,
              mLayer->resourceFolder() + "image/update/btn_resume_normal.png");
    EXPECT_EQ(pause->getPressedPicture().name,
              mLayer->resourceFolder() + "image/update/btn_resume_press.png");
    mDriver.pressKey(EventKeyboard::KeyCode::KEY_ENTER);  // Enter pauses too
    // The second press resumes, so the pictures return to the pause pair.
    EXPECT_EQ(pause->getNormalPicture().name, mLayer->resourceFolder() + "image/update/btn_pause_normal.png");

    ASSERT_TRUE(peer->send(R"({"Update_Progress":true,"UpdateProgress":12,"UpdateState":true})"
                           "\n"));
    // The engine's next progress message is answered with the current pause state: two presses
    // leave it false.
    EXPECT_EQ(peer->receive(3000ms, "}"), R"({"DownloadPause":false})");
    // H during the update sets the open choice, which is carried in the reply to the following
    // progress message.
    mDriver.pressKey(EventKeyboard::KeyCode::KEY_H);
    ASSERT_TRUE(peer->send(R"({"Update_Progress":true,"UpdateProgress":13,"UpdateState":true})"
                           "\n"));
    EXPECT_EQ(peer->receive(3000ms, "}"), R"({"OpenSoftware":true})");
    // A progress of 13 is shown with two decimals as "13.00%".
    EXPECT_TRUE(frameUntil([&] { return shows("\"13.00%\""); }));
}

TEST_F(UpdateSceneTest, KeysActOnlyOnTheirPanels)
{
    // On the first panel, neither Enter nor H sets any choice flag.
    mDriver.pressKey(EventKeyboard::KeyCode::KEY_ENTER);  // the first panel has no Enter choice
    mDriver.pressKey(EventKeyboard::KeyCode::KEY_H);
    EXPECT_FALSE(mLayer->flags().m_exitChosen || mLayer->flags().m_openChosen ||
                 mLayer->flags().m_openMainProgram);
    mDriver.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    // Escape on the first panel calls the exit hook with code 0.
    EXPECT_EQ(exitCodes(), std::vector<int>{0});

    auto peer = engine();
    ASSERT_TRUE(peer->send("{\"Network_Anomalies\":true}\n"));
    ASSERT_TRUE(frameUntil([&] { return visible("Panel_offline"); }));
    mDriver.pressKey(EventKeyboard::KeyCode::KEY_ENTER);
    // On the offline panel, Enter answers the engine with the open-software choice.
    EXPECT_EQ(peer->receive(3000ms, "}"), R"({"OpenSoftware":true})");
}

TEST_F(UpdateSceneTest, EnterAcknowledgesAnErrorWhileThePanelStays)
{
    auto peer = engine();
    ASSERT_TRUE(peer->send("{\"Install_Failed\":true}\n"));
    ASSERT_TRUE(frameUntil([&] { return visible("Panel_error") && shows("安装失败。"); }));
    mDriver.pressKey(EventKeyboard::KeyCode::KEY_ENTER);
    EXPECT_TRUE(mLayer->flags().m_errorAcknowledged);
    // Acknowledging leads to exactly one exit call, which may arrive frames later.
    EXPECT_TRUE(frameUntil([&] { return exitCodes().size() == 1; }));
    // The error panel stays up after the exit is requested.
    EXPECT_TRUE(visible("Panel_error"));
}

TEST_F(UpdateSceneTest, TheTipLayerComesOnEachNoticeAndGoesWithItsButton)
{
    // The tip layer is the parent of Text_tip. It starts hidden.
    stage::Node* tip = mDriver.find("Text_tip")->getParent();
    EXPECT_FALSE(tip->isVisible());
    auto peer = engine();
    // Two rounds show that a dismissed tip can come back on the next notice.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(peer->send("{\"Show_Notice\":true}\n"));
        ASSERT_TRUE(frameUntil([&] { return tip->isVisible(); }));
        ASSERT_TRUE(mDriver.tap(tip->getChildByName("Button_yes")));
        EXPECT_FALSE(tip->isVisible());
    }
}

// The window's box of node's content.
stage::Rect worldBox(const stage::Node& node)
{
    // Converts the content's lower-left and upper-right corners to window coordinates. Width and
    // height are their differences, so a mirrored node would get negative ones.
    const stage::Vec2 low = node.convertToWorldSpace(stage::Vec2(0, 0));
    const stage::Vec2 high =
        node.convertToWorldSpace(stage::Vec2(node.getContentSize().width, node.getContentSize().height));
    return stage::Rect(low.x, low.y, high.x - low.x, high.y - low.y);
}

// What the stage panels draw, hidden ones included (any may show in some stage): every node
// with a size except the panels that only hold others.
void forEachPart(const stage::Node& node, const std::function<void(const stage::Node&)>& visit)
{
    // Recurses into every child, including those inside skipped Layouts. Only Layouts and nodes
    // with a zero width or height are left out of the visit.
    for (const stage::Node* child : node.getChildren()) {
        if (dynamic_cast<const stage::ui::Layout*>(child) == nullptr && child->getContentSize().width > 0 &&
            child->getContentSize().height > 0) {
            visit(*child);
        }
        forEachPart(*child, visit);
    }
}

// Each panel is shown at some point in the update, so all of them are checked, hidden or not.
const char* const kStagePanels[] = {"Panel_first", "Panel_tile",     "Panel_offline",
                                    "Panel_main",  "Panel_updating", "Panel_end"};

TEST_F(UpdateSceneTest, TheCardsLeaveTheLogoFreeAndHideEachPartOfThePanelsWholeOrNotAtAll)
{
    // The window's picture draws the logo in its top 142 points.
    constexpr float kLogoBottom = 529 - 142;
    const stage::Node* notice = mDriver.find("Text_tip")->getParent()->getChildByName("Sprite_bg");
    const stage::Node* error = mDriver.find("Panel_error/Sprite_errorBack");
    ASSERT_TRUE(notice != nullptr && error != nullptr);
    for (const stage::Node* card : {notice, error}) {
        const stage::Rect cardBox = worldBox(*card);
        EXPECT_LE(cardBox.getMaxY(), kLogoBottom) << card->getName();
        for (const char* panel : kStagePanels) {
            forEachPart(*mDriver.find(panel), [&](const stage::Node& part) {
                const stage::Rect box = worldBox(part);
                // Containing both the lower-left and the upper-right corner means containing the
                // whole box.
                const bool inside = cardBox.containsPoint(box.origin) &&
                    cardBox.containsPoint(stage::Vec2(box.getMaxX(), box.getMaxY()));
                // A part may lie wholly under a card or clear of it, but never partly under it.
                EXPECT_TRUE(inside || !cardBox.intersectsRect(box))
                    << card->getName() << " over " << panel << "/" << part.getName();
            });
        }
    }
}

TEST_F(UpdateSceneTest, TheProgressPanelShowsTheProgressAsItsPercentageOnly)
{
    // A picture there would stand unchanged whatever the progress.
    forEachPart(*mDriver.find("Panel_updating"), [](const stage::Node& part) {
        // Any Sprite in the progress panel fails, named by its node name.
        EXPECT_EQ(dynamic_cast<const stage::Sprite*>(&part), nullptr) << part.getName();
    });
}

}  // namespace
