// A signed-in account of the stand-in with its child list stored, the login page on a
// GVScene, and a host that records the callbacks.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/stage/http_client.h"
#include "shell/base_implement.h"
#include "shell/child_list.h"
#include "shell/gv_scene.h"
#include "shell/kvp_dialog_board.h"
#include "shell/kvp_loading_layer.h"
#include "profiles/profile_screens.h"
#include "signin/signin_screens.h"
#include "tests/support/screen_fixture/screen_test.h"
#include "tests/support/standin_process/standin_process.h"

class RecordingHost : public BaseImplement {
public:
    void onTeacherLogin(std::string, int) override { }
    void onChildSelected(std::string token) override { chosenTokens.push_back(std::move(token)); }
    void onLogout() override { ++logouts; }
    std::vector<std::string> chosenTokens;
    int logouts = 0;
};

// A child that a test's own account starts with.
struct NewChild {
    std::string name;
    std::string sex;       // "1" boy, "0" girl
    std::string birthday;  // "YYYY-MM-DD"
};

class ProfileTest : public ScreenTest {
protected:
    ProfileTest()
        : standin_(gameStandin())
    {
        registerSignInScreens(screenMakers());
        registerProfileScreens(screenMakers());
        KVPLoginManager* signIn = KVPLoginManager::getInstance();
        signIn->setPlatformType("PC.DIZOZ.");
        signIn->setImplement(&host);
    }
    ~ProfileTest() override
    {
        standin_.post(standin_.passportBase(0) + "/standin/faults/clear", "{}");
        stage::HttpClient::destroyInstance();
    }

    // Signs the account in on the stand-in and stores the session and the child list as the
    // login answer does; then shows the login page with the child choice over it.
    void signIn(const std::string& account, int region = 0)
    {
        static const char* kServers[] = {"ServerChinese", "ServerAus", "ServerMy"};
        KVPLoginManager* state = KVPLoginManager::getInstance();
        state->setServer(kServers[region]);
        const JsonDocument answer = standin_.login(region, account, "demo1234");
        state->setToken(jsonGetString(answer, "tokenId"));
        const JsonDocument data = jsonGetObject(jsonGetObject(answer, "returnData"), "data");
        state->setUserId(jsonGetString(data, "_id"));
        state->setPhone(jsonGetString(data, "phone"));
        state->setMail(jsonGetString(data, "mail"));
        state->setAccountType(state->getPhone().empty() ? 2 : 1);
        const HttpReply list = standin_.post(
            standin_.passportBase(region) + "/kovaro-passport/user/listSelectChildren",
            jsonBody(
                {{"id", state->getUserId()}, {"tokenId", state->getToken()}, {"platformType", "PC.DIZOZ."}}));
        state->setChildren(parseChildList(list.body));
    }
    std::string verificationCode() const
    {
        const std::string code = standin_.setting("verificationCode");
        return code.empty() ? "123456" : code;
    }
    // A phone account of region 0 (password demo1234) that only this test uses, with this
    // child: a test that adds or changes children leaves the demo accounts to the tests after it.
    std::string newAccount(const std::optional<NewChild>& child = std::nullopt)
    {
        static long long made = 0;
        const std::string phone = std::to_string(13700000000LL + ++made);
        const std::string user = standin_.passportBase(0) + "/kovaro-passport/user/";
        EXPECT_EQ(
            answerCode(standin_.post(user + "smsMessage", jsonBody({{"userName", phone}, {"smsType", "1"}}))),
            0);
        EXPECT_EQ(
            answerCode(standin_.post(
                user + "regist",
                jsonBody({{"userName", phone}, {"password", "demo1234"}, {"code", verificationCode()}}))),
            0);
        if (!child)
            return phone;
        const JsonDocument signedIn = standin_.login(0, phone, "demo1234");
        // The first child of an account needs no code.
        EXPECT_EQ(answerCode(standin_.post(
                      user + "addChild",
                      jsonBody({{"id",
                                 jsonGetString(jsonGetObject(jsonGetObject(signedIn, "returnData"), "data"),
                                               "_id")},
                                {"tokenId", jsonGetString(signedIn, "tokenId")},
                                {"realName", child->name},
                                {"sex", child->sex},
                                {"birthday", child->birthday}}))),
                  0);
        return phone;
    }
    void showChildChoice()
    {
        auto* scene = GVScene::create();
        stage::Layer* login = makeScreen(screenMakers().loginPage, "loginPage");
        scene->addChild(login);
        login->addChild(makeScreen(screenMakers().childChoice, "childChoice"));
        login->findByPath("RootNode/Panel/notebook")->setVisible(false);  // as the login answer does
        driver.runScene(scene);
    }
    // The message box on screen, or null.
    KVPDialogBoard* shownDialog() const
    {
        for (stage::Node* at = driver.find("confirmBtn"); at != nullptr; at = at->getParent()) {
            if (auto* dialog = dynamic_cast<KVPDialogBoard*>(at))
                return dialog;
        }
        return nullptr;
    }
    bool loadingShown() const { return KVPLoadingLayer::getInstance()->isShown(); }
    // Lets a "createLoadingLayer" posted by the page take effect, then waits for its removal.
    bool waitUntilLoaded()
    {
        driver.advanceFrames(2);
        return runFramesUntil([&] { return !loadingShown(); });
    }

    RecordingHost host;
    const StandinProcess& standin_;
};
