// The child pages against the stand-in's demo account, in both languages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/os/dialogs.h"
#include "platform/stage/http_client.h"
#include "platform/stage/image.h"
#include "platform/stage/user_default.h"
#include "platform/stage/ui_scroll_view.h"
#include "profiles/profile_screens.h"
#include "shell/child_list.h"
#include "shell/gv_scene.h"
#include "signin/signin_screens.h"
#include "tests/shots/shot.h"
#include "tests/support/screen_fixture/screen_test.h"
#include "tests/support/standin_process/standin_process.h"

namespace {

using ::testing::IsEmpty;

// The parameter is the string written to the "Language" setting, and suffix() compares it with
// "Chinese" to pick the shot suffix.
class ProfileShots : public ScreenTest, public ::testing::WithParamInterface<const char*> {
protected:
    // Signs the demo account in through the standin process, then fetches its children. The token
    // and user id must be stored first, because the listSelectChildren body reads them back from
    // KVPLoginManager.
    void SetUp() override
    {
        const StandinProcess& standin = gameStandin();
        registerSignInScreens(screenMakers());
        registerProfileScreens(screenMakers());
        stage::UserDefault::getInstance()->setStringForKey("Language", GetParam());
        KVPLoginManager* state = KVPLoginManager::getInstance();
        state->setPlatformType("PC.DIZOZ.");
        state->setServer("ServerChinese");
        const JsonDocument answer = standin.login(0, "13800138000", "demo1234");
        state->setToken(jsonGetString(answer, "tokenId"));
        // The user id comes from the login answer's returnData.data._id.
        state->setUserId(jsonGetString(jsonGetObject(jsonGetObject(answer, "returnData"), "data"), "_id"));
        state->setChildren(
            parseChildList(standin
                               .post(standin.passportBase(0) + "/kovaro-passport/user/listSelectChildren",
                                     jsonBody({{"id", state->getUserId()},
                                               {"tokenId", state->getToken()},
                                               {"platformType", "PC.DIZOZ."}}))
                               .body));
        auto* scene = GVScene::create();
        stage::Layer* login = makeScreen(screenMakers().loginPage, "loginPage");
        scene->addChild(login);
        // The child choice is added inside the login layer. The login's notebook is hidden so only
        // the child choice shows over the login page.
        login->addChild(makeScreen(screenMakers().childChoice, "childChoice"));
        login->findByPath("RootNode/Panel/notebook")->setVisible(false);
        driver.runScene(scene);
        driver.advanceFrames(2);
        // The predicate is always false, so all 1.5 seconds of frames run and the result is
        // ignored. This gives the children's pictures time to arrive.
        runFramesUntil([] { return false; }, std::chrono::milliseconds(1500));  // the pictures arrive
    }
    // Destroying the HTTP client keeps requests from one test from reaching the next.
    void TearDown() override { stage::HttpClient::destroyInstance(); }
    std::string suffix() const { return std::string(GetParam()) == "Chinese" ? "_zh" : "_en"; }
};

TEST_P(ProfileShots, ChildChoice)
{
    EXPECT_THAT(shots::take("child_choice" + suffix()), IsEmpty());
}

TEST_P(ProfileShots, ChildCard)
{
    ASSERT_TRUE(driver.tap("check"));
    runFramesUntil([] { return false; }, std::chrono::milliseconds(1500));
    // The chart grows over time, so four seconds are advanced before the card's shot is taken.
    driver.advanceSeconds(4);  // the chart has grown
    EXPECT_THAT(shots::take("child_card" + suffix()), IsEmpty());
    ASSERT_TRUE(driver.tap("edit"));
    driver.advanceSeconds(0.5);
    EXPECT_THAT(shots::take("edit_child" + suffix()), IsEmpty());
}

TEST_P(ProfileShots, AddChildFormAndPictureEditor)
{
    ASSERT_TRUE(driver.tap("button"));  // the add card
    driver.advanceSeconds(0.5);
    EXPECT_THAT(shots::take("add_child" + suffix()), IsEmpty());

    // The buffer is 640x480 RGBA, starting all 255. Byte 0 of each pixel gets column*255/640 and
    // byte 2 gets row*255/480. For example, pixel 320 of row 240 gets 127 in both; bytes 1 and 3
    // stay 255.
    std::vector<std::uint8_t> pixels(640 * 480 * 4, 255);
    for (std::size_t at = 0; at < pixels.size(); at += 4) {
        pixels[at] = static_cast<std::uint8_t>(at / 4 % 640 * 255 / 640);  // a red ramp over a blue sky
        pixels[at + 2] = static_cast<std::uint8_t>(at / 4 / 640 * 255 / 480);
    }
    const auto image = stage::makeRef<stage::Image>();
    image->initWithRawData(pixels, 640, 480);
    const std::string path = home.path() + "photo.png";
    image->saveToFile(path);
    // Every file dialog now answers with the saved photo, so tapping headBtn opens the picture
    // editor on it. The empty hook set after the tap removes this again.
    os::setFileDialogHook([path](std::string_view, const std::vector<std::string>&) {
        return std::optional<std::string>(path);
    });
    ASSERT_TRUE(driver.tap("headBtn"));
    driver.advanceSeconds(0.5);
    os::setFileDialogHook({});
    EXPECT_THAT(shots::take("picture_editor" + suffix()), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Languages, ProfileShots, ::testing::Values("Chinese", "English"));

}  // namespace
