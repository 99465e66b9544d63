/*
 * Drives the child-choice screen on top of ProfileTest. After signIn and showChildChoice, the
 * KVPUserSelect layer lists one card per child in a scroll view and loads each card's picture. It
 * hands the chosen child's token to the host, whose chosenTokens and logouts the tests read.
 * Faults set on standin_ make a given request fail a set number of times, so the error dialogs and
 * the recovery after them can be checked. Two smaller groups of tests check showHeadPicture on
 * input that yields no picture, and showInPanel, which scrolls names wider than their limit.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/stage/label.h"
#include "platform/stage/sprite.h"
#include "platform/stage/ui_scroll_view.h"
#include "profiles/head_picture.h"
#include "profiles/kvp_get_info.h"
#include "profiles/kvp_user_select.h"
#include "profiles/name_ticker.h"
#include "shell/download_manager.h"
#include "shell/game_manager.h"
#include "shell/implement.h"
#include "shell/kvp_dialog_board.h"
#include "tests/profiles/profile_fixture.h"

namespace {

using Key = stage::EventKeyboard::KeyCode;

class ChildChoiceTest : public ProfileTest {
protected:
    KVPUserSelect* choice() const
    {
        // The layer is found by walking up from its scroll view, and the walk gives nullptr once
        // the view is gone.
        stage::Node* view = driver.find("userView");
        for (stage::Node* at = view; at != nullptr; at = at->getParent()) {
            if (auto* found = dynamic_cast<KVPUserSelect*>(at))
                return found;
        }
        return nullptr;
    }
    std::vector<stage::Node*> cards() const
    {
        std::vector<stage::Node*> found;
        auto* view = dynamic_cast<stage::ui::ScrollView*>(driver.find("userView"));
        for (stage::Node* child : view->getInnerContainer()->getChildren()) {
            // Only child cards carry a check node, so the add card is not counted.
            if (child->getChildByName("check") != nullptr)
                found.push_back(child);
        }
        return found;
    }
    static stage::Sprite* headOf(stage::Node* card)
    {
        // The head picture sits under the card's background node; the cast gives nullptr if that
        // node is not a sprite.
        return dynamic_cast<stage::Sprite*>(card->findByPath("background/head"));
    }
};

TEST_F(ChildChoiceTest, ShowsACardWithNameAndPictureForEveryChildThenTheAddCard)
{
    signIn("13800138000");
    showChildChoice();
    const std::vector<stage::Node*> shown = cards();
    // This account has three children, Lily, Tom and Mia.
    ASSERT_EQ(shown.size(), 3u);
    // Each answer finds its own card; the last card's answer ends the loading layer.
    ASSERT_TRUE(runFramesUntil([&] {
        return std::all_of(shown.begin(), shown.end(),
                           [](stage::Node* card) { return headOf(card)->getScale() > 1; });
    }));
    EXPECT_FALSE(loadingShown());
    const char* names[] = {"Lily", "Tom", "Mia"};
    for (std::size_t index = 0; index < shown.size(); ++index) {
        EXPECT_EQ(shown[index]->getTag(), static_cast<int>(index));
        // Cards are 464 apart from 250, so card 2 sits at 1178.
        EXPECT_FLOAT_EQ(shown[index]->getPositionX(), 250 + 464 * index);
        auto* name = dynamic_cast<stage::Label*>(
            shown[index]->findByPath("background/nameground/Panel")->getChildren()[0]);
        EXPECT_EQ(name->getString(), names[index]);
        EXPECT_FLOAT_EQ(headOf(shown[index])->getScale(), 1.92f);
    }
    auto* view = dynamic_cast<stage::ui::ScrollView*>(driver.find("userView"));
    // The inner width is at least four slots of 464 (1856), room for the three cards and the add
    // card, and never less than the view itself.
    EXPECT_EQ(view->getInnerContainerSize().width, std::max(4.0f * 464, view->getContentSize().width));
    EXPECT_FALSE(view->isScrollBarAutoHideEnabled());
    EXPECT_NE(driver.find("button"), nullptr);
}

TEST_F(ChildChoiceTest, ATapOnACardChoosesThatChildAndHandsItsTokenToTheHost)
{
    signIn("13800138000");
    showChildChoice();
    ASSERT_TRUE(waitUntilLoaded());
    // A drag across a card must not count as a tap.
    ASSERT_TRUE(driver.drag("background", stage::Vec2(60, 0)));  // a drag chooses nothing
    driver.advanceFrames(5);
    EXPECT_TRUE(host.chosenTokens.empty());

    ASSERT_TRUE(driver.tap(cards()[1]->getChildByName("background")));
    EXPECT_TRUE(runFramesUntil([&] { return !host.chosenTokens.empty(); }));
    KVPLoginManager* signIn = KVPLoginManager::getInstance();
    EXPECT_EQ(signIn->getChildIndex(), 1);
    EXPECT_EQ(signIn->getChildId(), signIn->getChildren()[1].id);
    EXPECT_FALSE(host.chosenTokens[0].empty());
    // The token handed to the host is the one the login manager now holds for the chosen child.
    EXPECT_EQ(signIn->getToken(), host.chosenTokens[0]);
    EXPECT_TRUE(loadingShown());  // the host's road to the home page ends it
}

TEST_F(ChildChoiceTest, TabWalksCardsAddAndBackAndEnterActsOnTheHighlight)
{
    signIn("13800138000");
    showChildChoice();
    ASSERT_TRUE(waitUntilLoaded());
    std::vector<int> ring;
    for (int step = 0; step < 9; ++step) {
        driver.pressKey(Key::KEY_TAB);
        ring.push_back(choice()->currentFocus());
    }
    // The ring has eight stops, -1 among them, and the ninth press comes back to 0.
    EXPECT_EQ(ring, (std::vector<int>{0, 1, 2, 3, 4, 5, 8, -1, 0}));
    driver.pressKey(Key::KEY_TAB);
    driver.pressKey(Key::KEY_TAB);  // card 1, choose
    driver.pressKey(Key::KEY_ENTER);
    ASSERT_TRUE(runFramesUntil([&] { return !host.chosenTokens.empty(); }));
    EXPECT_EQ(KVPLoginManager::getInstance()->getChildIndex(), 1);
}

TEST_F(ChildChoiceTest, AChildChosenByKeysLeadsThroughTheHostToTheHomePage)
{
    Implement game;
    // A real Implement replaces the test host so the path through to the home page runs for real;
    // the home page maker returns a layer named home that the wait can find.
    KVPLoginManager::getInstance()->setImplement(&game);
    screenMakers().homePage = [] { return namedLayer("home"); };
    signIn("13800138000");
    showChildChoice();
    ASSERT_TRUE(waitUntilLoaded());
    driver.pressKey(Key::KEY_TAB);  // card 0, choose
    // The keypad Enter key chooses just like the main Enter key.
    driver.pressKey(Key::KEY_KP_ENTER);
    const bool homeShown = runFramesUntil([&] { return driver.find("home") != nullptr; });
    // The host and downloads are restored before the assertion, because a failed ASSERT returns at
    // once and would leave the real Implement installed for later tests.
    KVPLoginManager::getInstance()->setImplement(&host);
    DownloadManager::destroyAll();
    ASSERT_TRUE(homeShown);
    EXPECT_EQ(GameManager::getInstance()->getChild().realName, "Lily");
    EXPECT_EQ(driver.find("userView"), nullptr);
    EXPECT_FALSE(loadingShown());
}

TEST_F(ChildChoiceTest, SigningOutReturnsToTheLoginPage)
{
    // This account has no children.
    signIn("13900139000");
    showChildChoice();
    driver.advanceFrames(2);
    EXPECT_FALSE(loadingShown());  // no children, no pictures to wait for
    ASSERT_EQ(cards().size(), 0u);
    // With no cards, the add button's parent takes the first slot at 250.
    EXPECT_FLOAT_EQ(driver.find("button")->getParent()->getPositionX(), 250);
    // The login page's notebook stays hidden while the choice is shown and comes back after
    // signing out.
    EXPECT_FALSE(driver.find("notebook")->isVisible());
    ASSERT_TRUE(driver.tap("back"));
    ASSERT_TRUE(runFramesUntil([&] { return host.logouts == 1; }));
    driver.advanceFrames(2);
    EXPECT_EQ(driver.find("userView"), nullptr);
    EXPECT_TRUE(driver.find("notebook")->isVisible());
}

TEST_F(ChildChoiceTest, AFailedChoiceShowsItsMessage)
{
    const struct {
        int code;
        const wchar_t* message;
    } cases[] = {{4, L"会话超时，请重新登录。"}, {7, L"校验失败，错误码：7"}};
    for (const auto& row : cases) {
        signIn("13800138000");
        showChildChoice();
        ASSERT_TRUE(waitUntilLoaded());
        // The fault makes the next selectChild request fail once with the given code.
        standin_.setFault(R"({"path":"/kovaro-passport/user/selectChild","times":1,"code":)" +
                          std::to_string(row.code) + "}");
        ASSERT_TRUE(driver.tap(cards()[0]->getChildByName("background")));
        KVPDialogBoard* dialog = nullptr;
        ASSERT_TRUE(runFramesUntil([&] { return (dialog = shownDialog()) != nullptr; }));
        EXPECT_EQ(dialog->getMessage(), row.message);
        // A failed choice hands no token to the host and leaves no loading layer behind.
        EXPECT_TRUE(host.chosenTokens.empty());
        EXPECT_FALSE(loadingShown());
    }
}

TEST_F(ChildChoiceTest, AKeyPressWakesTheCardAndTheBackButtonThatAFailedRequestLeftOff)
{
    const struct {
        const char* path;
        std::function<stage::Node*()> button;
        std::function<bool()> done;
    } cases[] = {
        {"/selectChild", [&] { return cards()[0]->getChildByName("background"); },
         [&] { return host.chosenTokens.size() == 1; }},
        {"/loginOut", [&] { return driver.find("back"); }, [&] { return host.logouts == 1; }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.path);
        signIn("13800138000");
        showChildChoice();
        ASSERT_TRUE(waitUntilLoaded());
        standin_.setFault(std::string(R"({"path":")") + row.path + R"(","times":1,"code":7})");
        ASSERT_TRUE(driver.tap(row.button()));
        ASSERT_TRUE(runFramesUntil([&] { return shownDialog() != nullptr; }));
        ASSERT_TRUE(driver.tap("confirmBtn"));
        driver.advanceFrames(1);
        // After the dialog is confirmed, the button that sent the failed request stays untouchable
        // until a key press.
        EXPECT_FALSE(dynamic_cast<stage::ui::Widget*>(row.button())->isTouchEnabled());
        driver.pressKey(Key::KEY_TAB);
        // The fault was set for one time only, so the second tap goes through and reaches the
        // host.
        ASSERT_TRUE(driver.tap(row.button()));
        EXPECT_TRUE(runFramesUntil(row.done));
    }
}

TEST_F(ChildChoiceTest, ASignOutGoesOnceUntilItsAnswerHoweverOftenItIsAskedFor)
{
    signIn("13800138000");
    showChildChoice();
    ASSERT_TRUE(waitUntilLoaded());
    driver.clearLog();
    // No frame passes between them, so no answer can come in between.
    driver.pressKey(Key::KEY_ESCAPE);
    driver.pressKey(Key::KEY_ESCAPE);  // also wakes the back button
    driver.tap("back");
    ASSERT_TRUE(runFramesUntil([&] { return host.logouts == 1; }));
    // Two Escapes and a tap in the same frame still send only one sign-out request.
    EXPECT_EQ(std::ranges::count_if(
                  driver.logLines(),
                  [](const std::string& line) { return line.find("/loginOut") != std::string::npos; }),
              1);
}

TEST(HeadPicture, APictureThatDoesNotDecodeKeepsTheDefault)
{
    stage::TestDriver driver;
    stage::RefPtr<stage::Sprite> head(
        stage::Sprite::create("passport/image/login/userSelect/defaultHead.png"));
    const stage::Size before = head->getContentSize();
    // None of these texts yields a picture, so each call returns false and the default keeps its
    // size and a scale of 1.
    for (const char* text : {"", "not base64 at all!", "aGVsbG8="}) {
        EXPECT_FALSE(showHeadPicture(head.get(), text, 1.92f)) << text;
        EXPECT_EQ(head->getContentSize().width, before.width);
        EXPECT_FLOAT_EQ(head->getScale(), 1);
    }
}

// A running scene with one name panel of 100 x 80.
class NameTicker : public ::testing::Test {
protected:
    // The panel is 100 wide, and 180 is the width limit passed to showInPanel.
    NameTicker()
    {
        panel->setContentSize(stage::Size(100, 80));
        scene->addChild(panel);
        driver.runScene(scene);
    }
    static stage::Label* label(const std::string& text)
    {
        return stage::Label::createWithTTF(text, "passport/fonts/DFPHaiBaoW12-GB.ttf", 40);
    }

    stage::TestDriver driver;
    stage::Scene* scene = stage::Scene::create();
    stage::Node* panel = stage::Node::create();
};

TEST_F(NameTicker, ALongNameScrollsLeftAndComesBackFromTheRight)
{
    auto* wide = label("A very long name indeed");
    auto* middle = label("Abcdefg");
    auto* small = label("Al");
    ASSERT_GT(wide->getContentSize().width, 180);
    ASSERT_GT(middle->getContentSize().width, 100);
    ASSERT_LE(middle->getContentSize().width, 180);
    showInPanel(scene, panel, wide, "name0", 180);
    showInPanel(scene, panel, middle, "name1", 180);
    showInPanel(scene, panel, small, "name2", 180);
    driver.advanceFrames(1);
    // A text narrower than the panel is centred at 50.
    EXPECT_FLOAT_EQ(small->getPositionX(), 50);
    // A text wider than the panel but within the 180 limit is placed at 10 and does not move.
    EXPECT_FLOAT_EQ(middle->getPositionX(), 10);
    driver.advanceSeconds(0.5);
    EXPECT_FLOAT_EQ(middle->getPositionX(), 10);
    EXPECT_LT(wide->getPositionX(), 10);
    float lowest = wide->getPositionX();
    // The loop follows the wide name leftwards and stops on the first frame it jumps back to the
    // right, or after 400 rounds.
    for (int tick = 0; tick < 400 && wide->getPositionX() <= lowest; ++tick) {
        lowest = wide->getPositionX();
        driver.advanceFrames(3);
    }
    // The name comes back in at 185.
    EXPECT_FLOAT_EQ(wide->getPositionX(), 185);
    // Before coming back, the name had moved fully past 179, beyond the limit.
    EXPECT_LE(lowest + wide->getContentSize().width, 179);
}

// The card's refresh after its edit form: the tickers were stopped, the panel emptied, and the
// new long text scrolls under the same key.
TEST_F(NameTicker, ARefilledPanelScrollsItsNewTextAndDropsTheOldOne)
{
    showInPanel(scene, panel, label("A very long class indeed"), "class2", 180);
    driver.advanceSeconds(0.2);
    // Stopping every callback on the scene ends the old ticker before the panel is emptied.
    scene->unscheduleAllCallbacks();
    panel->removeAllChildren();
    auto* refilled = label("Another long class name");
    // The new text uses the same key as the stopped ticker.
    showInPanel(scene, panel, refilled, "class2", 180);
    driver.advanceSeconds(0.5);
    // The new text moves left of 10, so it scrolls under the reused key.
    EXPECT_LT(refilled->getPositionX(), 10);
}

}  // namespace
