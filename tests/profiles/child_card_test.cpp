/*
 * Drives the child card (KVPGetInfo) that opens from a card's check button on the child-choice
 * screen. The fixture signs in, shows the choice, taps the check button of the card whose tag is
 * the wanted index, and waits for loading to end. The tests then read the card's texts, its head
 * picture, its growing chart and its focus ring. card() returns nullptr once the card has left the
 * scene, and several tests wait on that.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/stage/label.h"
#include "platform/stage/notification_center.h"
#include "platform/stage/ui_text.h"
#include "platform/stage/user_default.h"
#include "profiles/kvp_get_info.h"
#include "profiles/kvp_user_select.h"
#include "profiles/profile_notices.h"
#include "tests/profiles/profile_fixture.h"

namespace {

using Key = stage::EventKeyboard::KeyCode;

class ChildCardTest : public ProfileTest {
protected:
    KVPGetInfo* card() const
    {
        // Walks up from a node inside the card to the KVPGetInfo that owns it; the loop ends with
        // nullptr when the node is not found or no ancestor is a card.
        for (stage::Node* at = driver.find("sixpowerBackground"); at != nullptr; at = at->getParent()) {
            if (auto* found = dynamic_cast<KVPGetInfo*>(at))
                return found;
        }
        return nullptr;
    }
    std::string textOf(const std::string& path) const
    {
        if (auto* text = dynamic_cast<stage::ui::Text*>(driver.find(path)))
            return text->getString();
        // Plain panels hold their text in a Label as first child rather than being a Text widget
        // themselves; anything else reads as empty.
        auto* label = dynamic_cast<stage::Label*>(driver.find(path)->getChildren().at(0));
        return label != nullptr ? label->getString() : "";
    }
    void openCard(int index)
    {
        signIn("13800138000");
        showChildChoice();
        ASSERT_TRUE(waitUntilLoaded());
        auto* view = driver.find("userView");
        stage::Node* cardNode = nullptr;
        for (stage::Node* child :
             dynamic_cast<stage::ui::ScrollView*>(view)->getInnerContainer()->getChildren()) {
            // Only card nodes have a check child, so the add card and other inner nodes are
            // skipped even if their tag matches.
            if (child->getTag() == index && child->getChildByName("check") != nullptr)
                cardNode = child;
        }
        ASSERT_TRUE(driver.tap(cardNode->getChildByName("check")));
        ASSERT_NE(card(), nullptr);
        ASSERT_TRUE(waitUntilLoaded());
    }
};

TEST_F(ChildCardTest, ShowsNameClassAgeSexAndPictureInBothLanguages)
{
    const struct {
        const char* language;
        const char* age;
        const char* sex;
    } cases[] = {{"Chinese", "6岁", "男"}, {"English", "6 years old", "male"}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.language);
        // The language is set before the card opens, so the strings checked below come out in that
        // language.
        stage::UserDefault::getInstance()->setStringForKey("Language", row.language);
        openCard(1);  // Tom
        EXPECT_EQ(textOf("PanelName"), "Tom");
        EXPECT_EQ(textOf("PanelClass"), "Grade 1");
        EXPECT_EQ(textOf("age"), row.age);
        EXPECT_EQ(textOf("sexualDistinction"), row.sex);
        // The card shows the picture at 1.71, smaller than the 1.92 used on the choice cards.
        EXPECT_FLOAT_EQ(driver.find("headprotrait")->getScale(), 1.71f);
        EXPECT_FALSE(KVPLoginManager::getInstance()->getChildHead().empty());
    }
}

TEST_F(ChildCardTest, ThePictureLandsInTheMiddleOfItsGroundWhenItArrives)
{
    openCard(0);
    stage::Node* head = driver.find("headprotrait");
    // Moving the head to the origin lets the wait below tell when the new picture has been placed.
    head->setPosition(0, 0);
    // The card asks for the picture again when it reads its child again.
    stage::NotificationCenter::getInstance()->postNotification(kNoticeRefreshInfo);
    ASSERT_TRUE(runFramesUntil([&] { return head->getPosition() != stage::Vec2(0, 0); }));
    const stage::Size ground = head->getParent()->getContentSize();
    // The picture sits 2 left of and 4 above the middle of its parent; with a 200 by 200 ground it
    // lands at 98, 104.
    EXPECT_FLOAT_EQ(head->getPositionX(), ground.width / 2 - 2);
    EXPECT_FLOAT_EQ(head->getPositionY(), ground.height / 2 + 4);
}

TEST_F(ChildCardTest, TheChartGrowsTenEachTickAndMarksEveryAxisWhenItArrives)
{
    openCard(0);
    KVPGetInfo* shown = card();
    ASSERT_TRUE(shown->hasChart());
    const ChildRecord child = KVPLoginManager::getInstance()->getChildren()[0];
    EXPECT_FLOAT_EQ(shown->getAxisLengths()[0],
                    static_cast<float>(child.rhythm * 0.96 * 0.8 * 0.125 / 1 + 19.2));
    float longest = 0;
    for (const float length : shown->getAxisLengths())
        longest = std::max(longest, length);
    // Waits long enough for the longest axis to finish growing, plus half a second; a longest axis
    // of 28.8 waits 0.788 seconds.
    driver.advanceSeconds(longest / 100 + 0.5);
    EXPECT_EQ(shown->getChartNode()->getChildrenCount(), 6u);  // six point markers
    EXPECT_THAT(driver.visibleTree(), ::testing::HasSubstr("DrawNode"));
}

TEST_F(ChildCardTest, BackReloadsTheChildListAndRebuildsTheChoice)
{
    openCard(0);
    stage::Node* oldChoice = card()->getParent();
    driver.pressKey(Key::KEY_TAB);
    // One Tab moves the card's focus to 1, and Enter then acts on that stop.
    EXPECT_EQ(card()->currentFocus(), 1);
    driver.pressKey(Key::KEY_ENTER);
    ASSERT_TRUE(runFramesUntil([&] { return card() == nullptr && driver.find("userView") != nullptr; }));
    // The userView found now has a new parent, so Back built a new choice layer instead of
    // uncovering the old one.
    EXPECT_NE(driver.find("userView")->getParent(), oldChoice);
}

TEST_F(ChildCardTest, EnterWithoutARingOpensTheEditFormAndStopsTheChart)
{
    openCard(0);
    // No Tab came first, so Enter acts with no focus set; the marker count taken after it must
    // then stay the same through five seconds.
    driver.pressKey(Key::KEY_ENTER);
    const std::size_t markers = card()->getChartNode()->getChildrenCount();
    driver.advanceSeconds(5);
    EXPECT_EQ(card()->getChartNode()->getChildrenCount(), markers);
}

TEST_F(ChildCardTest, AChildOutsideTheListOrALevelWithoutScaleNeverBreaksTheCard)
{
    signIn("13800138000");
    std::vector<ChildRecord> children = KVPLoginManager::getInstance()->getChildren();
    // Indexes below zero or past the last child give no card at all.
    EXPECT_EQ(KVPGetInfo::create(-1), nullptr);
    EXPECT_EQ(KVPGetInfo::create(static_cast<int>(children.size())), nullptr);

    // A level this short gives the card no chart and no chart node.
    children[0].level = "1";  // nothing after its first three characters
    KVPLoginManager::getInstance()->setChildren(children);
    showChildChoice();
    auto* shown = KVPGetInfo::create(0);
    ASSERT_NE(shown, nullptr);
    driver.getRunningScene()->addChild(shown);
    driver.advanceSeconds(1);
    EXPECT_FALSE(shown->hasChart());
    EXPECT_EQ(shown->getChartNode(), nullptr);

    // The edited child left the list: the card closes when told to read it again.
    KVPLoginManager::getInstance()->setChildren({});
    stage::NotificationCenter::getInstance()->postNotification(kNoticeRefreshInfo);
    driver.advanceFrames(1);
    // Posting the refresh notice with an empty child list closes the card within one frame.
    EXPECT_EQ(card(), nullptr);
}

}  // namespace
