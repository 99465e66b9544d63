// The sign-in API of the stand-in, driven over HTTP as the account pages send it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "shell/child_list.h"
#include "platform/os/whole_file.h"
#include "platform/stage/image.h"
#include "standin/account_store.h"
#include "standin/internal/base64.h"
#include "tests/support/standin_process/standin_process.h"

namespace {

// Every call sends this value as its platformType.
constexpr const char* kPlatform = "PC.DIZOZ.";
// The phone and mail accounts already exist on a fresh server, since the first test signs in with
// them without registering.
constexpr const char* kPhoneAccount = "13800138000";
constexpr const char* kMailAccount = "parent@example.com";

// One server serves the whole suite, so state builds up across tests. Tests that register or reset
// therefore use accounts no other test touches.
class SigninApi : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new StandinProcess(); }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }

    // Posts the JSON members to the named operation under the region's passport base. The region
    // number selects which base is used.
    static HttpReply call(int region, const std::string& operation,
                          const std::vector<std::pair<std::string, std::string>>& members)
    {
        return server_->post(server_->passportBase(region) + "/kovaro-passport/user/" + operation,
                             jsonBody(members));
    }

    struct Session {
        std::string token;
        std::string id;
    };
    // Signs in through the login helper, which sends the password in the form the server accepts.
    // It returns the session token and the account's _id from returnData.data.
    static Session signIn(int region, const std::string& account, const std::string& password = "demo1234")
    {
        const JsonDocument answer = server_->login(region, account, password);
        return {jsonGetString(answer, "tokenId"),
                jsonGetString(jsonGetObject(jsonGetObject(answer, "returnData"), "data"), "_id")};
    }
    // Most calls send the account id, the session token and the platform together; this helper
    // sends them to list the account's children.
    static HttpReply listChildren(int region, const Session& session)
    {
        return call(region, "listSelectChildren",
                    {{"id", session.id}, {"tokenId", session.token}, {"platformType", kPlatform}});
    }

    static StandinProcess* server_;
};

// The pointer stays null until SetUpTestSuite runs.
StandinProcess* SigninApi::server_ = nullptr;

TEST_F(SigninApi, SignsInWithTheWireFormAndAnswersTheAccount)
{
    const JsonDocument answer = server_->login(0, kPhoneAccount, "demo1234");
    EXPECT_EQ(jsonGetInt(answer, "code"), 0);
    EXPECT_FALSE(jsonGetString(answer, "tokenId").empty());
    const JsonDocument data = jsonGetObject(jsonGetObject(answer, "returnData"), "data");
    EXPECT_FALSE(jsonGetString(data, "_id").empty());
    EXPECT_EQ(jsonGetString(data, "phone"), kPhoneAccount);
    // A phone account answers an empty mail, and a mail account answers its mail.
    EXPECT_EQ(jsonGetString(data, "mail"), "");
    EXPECT_EQ(
        jsonGetString(
            jsonGetObject(jsonGetObject(server_->login(0, kMailAccount, "demo1234"), "returnData"), "data"),
            "mail"),
        kMailAccount);
}

TEST_F(SigninApi, RefusesUnknownAccountsWrongPasswordsAndOtherRegions)
{
    struct Case {
        int region;
        const char* account;
        const char* password;
        // code is the answer expected for that region, account and password.
        int code;
    };
    for (const Case& c :
         {Case{0, "13811112222", "demo1234", 2}, Case{0, kPhoneAccount, "wrong123", 3},
          Case{1, kPhoneAccount, "demo1234", 2}, Case{1, "aus.parent@example.com", "demo1234", 0},
          Case{2, "my.parent@example.com", "demo1234", 0},
          Case{2, "aus.parent@example.com", "demo1234", 2}}) {
        EXPECT_EQ(jsonGetInt(server_->login(c.region, c.account, c.password), "code"), c.code)
            << c.account << " on region " << c.region;
    }
    // The typed password itself is not the wire form.
    EXPECT_EQ(answerCode(call(0, "login",
                              {{"userName", kPhoneAccount},
                               {"password", "demo1234"},
                               {"platformType", kPlatform},
                               {"role", "2"}})),
              3);
}

TEST_F(SigninApi, RefusesBodiesThatAreNoJsonObject)
{
    for (const char* body : {"", "not json", "[1,2]", "{\"userName\":"}) {
        const HttpReply reply = server_->post(server_->passportBase(0) + "/kovaro-passport/user/login", body);
        // A malformed body still gets HTTP 200; the refusal is carried in code -1.
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(answerCode(reply), -1) << body;
    }
}

TEST_F(SigninApi, ListsChildrenThatCoverTheCoursePositions)
{
    const std::vector<ChildRecord> phoneChildren =
        parseChildList(listChildren(0, signIn(0, kPhoneAccount)).body);
    // The phone account has three children.
    ASSERT_EQ(phoneChildren.size(), 3u);
    // Grade 0; grade 1 book 1 lesson 2; grade 1 book 1 lesson 5.
    EXPECT_EQ(phoneChildren[0].unlockedLesson, 3);
    EXPECT_EQ(phoneChildren[1].unlockedLesson, 3);
    EXPECT_EQ(phoneChildren[2].unlockedLesson, 5);
    const std::vector<ChildRecord> mailChildren =
        parseChildList(listChildren(0, signIn(0, kMailAccount)).body);
    ASSERT_EQ(mailChildren.size(), 2u);
    EXPECT_EQ(mailChildren[0].unlockedBook, 5);  // grade 2, book 1
    EXPECT_EQ(mailChildren[0].packageFlags, 3);
    EXPECT_EQ(mailChildren[0].srUnlockedBook, 6);
    EXPECT_EQ(mailChildren[1].packageFlags, 1);
    EXPECT_FALSE(mailChildren[0].ico.empty());
    // An account without children still answers 0, with an empty list.
    const HttpReply none = listChildren(0, signIn(0, "13900139000"));
    EXPECT_EQ(answerCode(none), 0);
    EXPECT_TRUE(parseChildList(none.body).empty());
}

TEST_F(SigninApi, AnswersCodeFourForUnknownTokensAndAfterSigningOut)
{
    const Session session = signIn(1, "aus.parent@example.com");
    // A token the server never issued gets code 4.
    EXPECT_EQ(answerCode(listChildren(1, {"no-such-token", session.id})), 4);
    // A token from region 1 is not valid in region 0.
    EXPECT_EQ(answerCode(listChildren(0, session)), 4);  // a token of another region
    EXPECT_EQ(answerCode(call(1, "loginOut", {{"tokenId", session.token}})), 0);
    EXPECT_EQ(answerCode(listChildren(1, session)), 4);
    // Signing out a second time with the same token also gets 4, since the session is already
    // gone.
    EXPECT_EQ(answerCode(call(1, "loginOut", {{"tokenId", session.token}})), 4);
}

TEST_F(SigninApi, ChoosesAChildWithANewTokenAndRefusesOtherAccountsChildren)
{
    const Session session = signIn(0, kPhoneAccount);
    const std::vector<ChildRecord> children = parseChildList(listChildren(0, session).body);
    ASSERT_FALSE(children.empty());
    // Choosing a child issues a new token, separate from the account's session token.
    const HttpReply chosen = call(0, "selectChild",
                                  {{"childId", children[0].id},
                                   {"tokenId", session.token},
                                   {"deviceToken", "861"},
                                   {"platformType", kPlatform}});
    EXPECT_EQ(answerCode(chosen), 0);
    const std::string childToken = jsonGetString(parseBody(chosen), "tokenId");
    EXPECT_FALSE(childToken.empty());
    EXPECT_NE(childToken, session.token);
    const std::vector<ChildRecord> others = parseChildList(listChildren(0, signIn(0, kMailAccount)).body);
    // A child of another account is refused with code 2, even with a valid session token.
    EXPECT_EQ(answerCode(call(0, "selectChild",
                              {{"childId", others[0].id},
                               {"tokenId", session.token},
                               {"deviceToken", "861"},
                               {"platformType", kPlatform}})),
              2);
}

TEST_F(SigninApi, SendsAChildsPictureAsBase64Png)
{
    const Session session = signIn(2, "my.parent@example.com");
    const std::vector<ChildRecord> children = parseChildList(listChildren(2, session).body);
    ASSERT_EQ(children.size(), 1u);
    const HttpReply picture =
        call(2, "getIconBase",
             {{"ico", children[0].ico}, {"tokenId", session.token}, {"platformType", kPlatform}});
    EXPECT_EQ(answerCode(picture), 0);
    // "iVBORw0KGgo" is the base64 of the PNG signature.
    EXPECT_EQ(jsonGetString(jsonGetObject(parseBody(picture), "returnData"), "data").rfind("iVBORw0KGgo", 0),
              0u);
    // An unknown key, a path-like key and an empty key are all refused with code 2.
    for (const char* key : {"pic-none", "../state", ""}) {
        EXPECT_EQ(answerCode(call(2, "getIconBase",
                                  {{"ico", key}, {"tokenId", session.token}, {"platformType", kPlatform}})),
                  2)
            << key;
    }
}

TEST_F(SigninApi, RegistersWithTheDemoCodeAndSignsInWithTheMd5OfThePassword)
{
    // This number is used by no other test, because registrations persist for the rest of the
    // suite.
    const std::string phone = "13712345678";
    // No code asked yet: expired; a wrong code: 6.
    const auto regist = [&](const std::string& code) {
        return answerCode(call(0, "regist",
                               {{"userName", phone},
                                {"mail", ""},
                                {"password", "secret123"},
                                {"smsType", "1"},
                                {"code", code},
                                {"platformType", kPlatform}}));
    };
    // Registering before any code was requested gets 7.
    EXPECT_EQ(regist("123456"), 7);
    EXPECT_EQ(answerCode(call(0, "smsMessage",
                              {{"userName", phone}, {"smsType", "1"}, {"platformType", kPlatform}})),
              0);
    // A second code request right after the first gets -4.
    EXPECT_EQ(answerCode(call(0, "smsMessage",
                              {{"userName", phone}, {"smsType", "1"}, {"platformType", kPlatform}})),
              -4);
    EXPECT_EQ(regist("654321"), 6);
    // The demo code 123456 is accepted once a code has been requested.
    EXPECT_EQ(regist("123456"), 0);
    // Registering the same number again gets 1000.
    EXPECT_EQ(regist("123456"), 1000);
    EXPECT_EQ(jsonGetInt(server_->login(0, phone, "secret123"), "code"), 0);
    // A code for registration to a registered address is refused.
    EXPECT_EQ(answerCode(call(0, "smsEmail",
                              {{"email", kMailAccount}, {"smsType", "1"}, {"platformType", kPlatform}})),
              5);
    // Registering with a mail address that is already registered gets 1001.
    EXPECT_EQ(answerCode(call(0, "regist",
                              {{"userName", ""},
                               {"mail", kMailAccount},
                               {"password", "secret123"},
                               {"smsType", "1"},
                               {"code", "123456"},
                               {"platformType", kPlatform}})),
              1001);
}

TEST_F(SigninApi, RegistersOverseasWithAccountAndMail)
{
    const std::string mail = "new.parent@example.org";
    // Region 1 registers by mail: a code request answers 0, and a repeated request right away
    // answers -5.
    EXPECT_EQ(
        answerCode(call(1, "smsEmail", {{"email", mail}, {"smsType", "1"}, {"platformType", kPlatform}})), 0);
    EXPECT_EQ(
        answerCode(call(1, "smsEmail", {{"email", mail}, {"smsType", "1"}, {"platformType", kPlatform}})),
        -5);
    EXPECT_EQ(answerCode(call(1, "regist",
                              {{"userName", ""},
                               {"mail", mail},
                               {"password", "secret123"},
                               {"smsType", "1"},
                               {"code", "123456"},
                               {"platformType", kPlatform}})),
              0);
    EXPECT_EQ(jsonGetInt(server_->login(1, mail, "secret123"), "code"), 0);
    // The new account exists only in region 1, so region 2 does not know it.
    EXPECT_EQ(jsonGetInt(server_->login(2, mail, "secret123"), "code"), 2);
}

TEST_F(SigninApi, ResetsAPasswordWithACodeAndEndsTheOldSessions)
{
    // The test registers its own address in region 2, so the reset cannot affect the shared demo
    // accounts.
    const std::string mail = "reset.me@example.com";
    ASSERT_EQ(
        answerCode(call(2, "smsEmail", {{"email", mail}, {"smsType", "1"}, {"platformType", kPlatform}})), 0);
    ASSERT_EQ(answerCode(call(2, "regist",
                              {{"userName", ""},
                               {"mail", mail},
                               {"password", "before123"},
                               {"smsType", "1"},
                               {"code", "123456"},
                               {"platformType", kPlatform}})),
              0);
    const Session old = signIn(2, mail, "before123");
    const auto reset = [&](const std::string& account, const std::string& code) {
        return answerCode(call(2, "resetPasswd",
                               {{"userName", ""},
                                {"mail", account},
                                {"newPassword", "after123"},
                                {"smsType", "6"},
                                {"code", code},
                                {"platformType", kPlatform}}));
    };
    // A reset code for an address with no account gets code 2.
    EXPECT_EQ(answerCode(call(2, "smsEmail",
                              {{"userName", ""},
                               {"email", "nobody@example.com"},
                               {"smsType", "6"},
                               {"platformType", kPlatform}})),
              2);
    EXPECT_EQ(reset("nobody@example.com", "123456"), 2);
    // Resetting before any reset code was requested gets 7, and a wrong code (below) gets 6.
    EXPECT_EQ(reset(mail, "123456"), 7);
    EXPECT_EQ(
        answerCode(call(2, "smsEmail",
                        {{"userName", ""}, {"email", mail}, {"smsType", "6"}, {"platformType", kPlatform}})),
        0);
    EXPECT_EQ(reset(mail, "000000"), 6);
    EXPECT_EQ(reset(mail, "123456"), 0);
    // After the reset the old password gets 3, the new one 0, and the session opened before the
    // reset gets 4.
    EXPECT_EQ(jsonGetInt(server_->login(2, mail, "before123"), "code"), 3);
    EXPECT_EQ(jsonGetInt(server_->login(2, mail, "after123"), "code"), 0);
    EXPECT_EQ(answerCode(listChildren(2, old)), 4);
}

TEST_F(SigninApi, AddsTheFirstChildFreelyAndFurtherOnesWithTheCode)
{
    // A fresh number, registered here so that the account starts with no children.
    const std::string phone = "15012345678";
    ASSERT_EQ(answerCode(call(0, "smsMessage",
                              {{"userName", phone}, {"smsType", "1"}, {"platformType", kPlatform}})),
              0);
    ASSERT_EQ(answerCode(call(0, "regist",
                              {{"userName", phone},
                               {"mail", ""},
                               {"password", "secret123"},
                               {"smsType", "1"},
                               {"code", "123456"},
                               {"platformType", kPlatform}})),
              0);
    const Session session = signIn(0, phone, "secret123");
    // A base64 picture that is sent with the first child and must come back unchanged.
    const std::string picture =
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC";
    const auto add = [&](const std::string& name, const std::string& code, const std::string& ico) {
        return call(0, "addChild",
                    {{"id", session.id},
                     {"tokenId", session.token},
                     {"sex", "0"},
                     {"realName", name},
                     {"smsType", "8"},
                     {"birthday", "2015-03-04"},
                     {"ico", ico},
                     {"code", code},
                     {"platformType", kPlatform}});
    };
    // The first child needs no code.
    EXPECT_EQ(answerCode(add("First", "", picture)), 0);
    // A second child without a code gets 6; with a code but none requested, it gets 7.
    EXPECT_EQ(answerCode(add("Second", "", "")), 6);
    EXPECT_EQ(answerCode(add("Second", "123456", "")), 7);
    EXPECT_EQ(answerCode(call(0, "smsMessage",
                              {{"userName", phone},
                               {"smsType", "8"},
                               {"platformType", kPlatform},
                               {"tokenId", session.token}})),
              0);
    // An empty name is refused with -1. The same code then still works on the next line, so the
    // refused request did not use it up.
    EXPECT_EQ(answerCode(add("", "123456", "")), -1);
    EXPECT_EQ(answerCode(add("Second", "123456", "")), 0);
    const std::vector<ChildRecord> children = parseChildList(listChildren(0, session).body);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0].realName, "First");
    EXPECT_EQ(children[0].sex, "0");
    EXPECT_EQ(children[0].birthday, "2015-03-04");
    // The stored picture comes back as exactly the base64 that was sent.
    EXPECT_EQ(jsonGetString(jsonGetObject(parseBody(call(0, "getIconBase",
                                                         {{"ico", children[0].ico},
                                                          {"tokenId", session.token},
                                                          {"platformType", kPlatform}})),
                                          "returnData"),
                            "data"),
              picture);
    // The second child was sent no picture but still has a picture key.
    EXPECT_FALSE(children[1].ico.empty());  // a default picture
}

TEST_F(SigninApi, EditsAChildAndKeepsThePictureWhenNoneIsSent)
{
    const Session session = signIn(0, kMailAccount);
    const std::vector<ChildRecord> before = parseChildList(listChildren(0, session).body);
    ASSERT_FALSE(before.empty());
    const auto edit = [&](const std::string& childId, const std::string& ico) {
        return answerCode(call(0, "updateChild",
                               {{"id", session.id},
                                {"tokenId", session.token},
                                {"childrenId", childId},
                                {"sex", "1"},
                                {"realName", "Leon"},
                                {"birthday", "2014-01-02"},
                                {"ico", ico},
                                {"platformType", kPlatform}}));
    };
    // An empty ico leaves the stored picture in place.
    EXPECT_EQ(edit(before[0].id, ""), 0);
    EXPECT_EQ(edit("child-none", ""), 2);
    // An ico that is not base64 gets -1.
    EXPECT_EQ(edit(before[0].id, "***not base64***"), -1);
    const std::vector<ChildRecord> after = parseChildList(listChildren(0, session).body);
    EXPECT_EQ(after[0].realName, "Leon");
    EXPECT_EQ(after[0].birthday, "2014-01-02");
    EXPECT_EQ(after[0].ico, before[0].ico);
    // Editing does not touch the course progress fields.
    EXPECT_EQ(after[0].unlockedBook, before[0].unlockedBook);
}

// The PNG signature and a header chunk stating the size; no pixels follow.
std::string pngHead(std::uint32_t width, std::uint32_t height)
{
    // The first 16 bytes are the PNG signature, the header chunk's length (13) and its type.
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // Width and height are written most significant byte first. For example, 8193 becomes 00 00 20
    // 01.
    for (const std::uint32_t value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<char>(value >> shift));
    // Fixed header bytes end the string; no image data chunk follows.
    return bytes + std::string("\x08\x06\0\0\0\0\0\0\0", 9);
}

// A small picture as the game's own writer makes it, in the format the extension names.
std::string pictureFile(const char* extension)
{
    stage::Image image;
    // 16 × 8 RGBA pixels, 512 bytes, each 200.
    EXPECT_TRUE(image.initWithRawData(std::vector<std::uint8_t>(16 * 8 * 4, 200), 16, 8));
    // The process id in the name keeps test processes that run at the same time from sharing a
    // file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("standin-picture-" + std::to_string(::getpid()) + extension))
                                 .string();
    EXPECT_TRUE(image.saveToFile(path));
    // A failed read gives an empty string, which the server then refuses.
    std::string bytes = os::readWholeFile(path).value_or(std::string());
    std::filesystem::remove(path);
    return bytes;
}

TEST_F(SigninApi, StoresOnlyHeadPicturesThatThePictureDecoderAccepts)
{
    const Session session = signIn(0, kMailAccount);
    const std::string pictures = server_->dataFolder() + "/pictures";
    // Counts the files in the pictures folder anew on each call.
    const auto count = [&] {
        const auto entries = std::filesystem::directory_iterator(pictures);
        return std::distance(std::filesystem::begin(entries), std::filesystem::end(entries));
    };
    // The noise bytes are the same in every run, each value below 251.
    std::string noise(5000, '\0');
    for (std::size_t at = 0; at < noise.size(); ++at)
        noise[at] = static_cast<char>((at * 7919 + 13) % 251);
    struct Case {
        const char* name;
        std::string ico;
        int code;
    };
    const Case cases[] = {
        {"random bytes", base64Encode(noise), -1},
        {"no base64", "***", -1},
        {"wider than 8192", base64Encode(pngHead(8193, 10)), -1},
        {"over 16 Mpx", base64Encode(pngHead(4097, 4097)), -1},
        {"a PNG head without pixels", base64Encode(pngHead(10, 10)), -1},
        {"a PNG", base64Encode(pictureFile(".png")), 0},
        {"a JPEG", base64Encode(pictureFile(".jpg")), 0},
    };
    for (const Case& c : cases) {
        const std::vector<ChildRecord> before = parseChildList(listChildren(0, session).body);
        ASSERT_FALSE(before.empty());
        // The file count before the update, compared after it when the update is refused.
        const auto stored = count();
        EXPECT_EQ(answerCode(call(0, "updateChild",
                                  {{"id", session.id},
                                   {"tokenId", session.token},
                                   {"childrenId", before[0].id},
                                   {"sex", before[0].sex},
                                   {"realName", std::string("Named after ") + c.name},
                                   {"birthday", before[0].birthday},
                                   {"ico", c.ico},
                                   {"platformType", kPlatform}})),
                  c.code)
            << c.name;
        const ChildRecord after = parseChildList(listChildren(0, session).body)[0];
        // A refused picture must leave no file behind and change neither the picture nor the name.
        // The whole update is dropped, and addChild with the same picture adds no child.
        if (c.code != 0) {
            EXPECT_EQ(count(), stored) << c.name;
            EXPECT_EQ(after.ico, before[0].ico) << c.name;
            EXPECT_EQ(after.realName, before[0].realName) << c.name;
            EXPECT_EQ(answerCode(call(0, "addChild",
                                      {{"id", session.id},
                                       {"tokenId", session.token},
                                       {"realName", "Another"},
                                       {"ico", c.ico},
                                       {"code", "123456"},
                                       {"platformType", kPlatform}})),
                      -1)
                << c.name;
            EXPECT_EQ(parseChildList(listChildren(0, session).body).size(), before.size()) << c.name;
        } else {
            // An accepted picture is stored as sent and returned unchanged.
            EXPECT_EQ(jsonGetString(jsonGetObject(parseBody(call(0, "getIconBase",
                                                                 {{"ico", after.ico},
                                                                  {"tokenId", session.token},
                                                                  {"platformType", kPlatform}})),
                                                  "returnData"),
                                    "data"),
                      c.ico)
                << c.name;
        }
    }
}

TEST_F(SigninApi, KeepsOnlySaltedHashesOfPasswords)
{
    // A missing state file reads as empty, which fails the "hash" check.
    const std::string text = os::readWholeFile(server_->dataFolder() + "/state.json").value_or(std::string());
    EXPECT_NE(text.find("\"hash\""), std::string::npos);
    // The file holds neither the wire form of the demo password nor the password itself.
    EXPECT_EQ(text.find(md5Wire("demo1234")), std::string::npos);
    EXPECT_EQ(text.find("demo1234"), std::string::npos);
}

TEST(SigninTokens, ExpireAfterTheConfiguredTime)
{
    // This test runs its own server with a 60-second token lifetime, and moves its clock forward
    // without waiting.
    const StandinProcess server({}, {"--token-lifetime", "60"});
    const JsonDocument answer = server.login(0, kPhoneAccount, "demo1234");
    const std::string id = jsonGetString(jsonGetObject(jsonGetObject(answer, "returnData"), "data"), "_id");
    const std::string body =
        jsonBody({{"id", id}, {"tokenId", jsonGetString(answer, "tokenId")}, {"platformType", kPlatform}});
    const std::string url = server.passportBase(0) + "/kovaro-passport/user/listSelectChildren";
    EXPECT_EQ(answerCode(server.post(url, body)), 0);
    server.advanceClock(58);
    EXPECT_EQ(answerCode(server.post(url, body)), 0) << "still valid two seconds before its end";
    // At 60 seconds in total the token is refused, so it lives strictly less than its lifetime.
    server.advanceClock(2);
    EXPECT_EQ(answerCode(server.post(url, body)), 4);
}

// Sessions otherwise pile up with every sign-in and child choice; the oldest give way.
TEST(SigninTokens, AnAccountKeepsOnlyItsNewestLiveSessions)
{
    // This test uses its own server so that sessions opened by other tests do not count toward the
    // limit.
    const StandinProcess server;
    const auto signIn = [&] {
        const JsonDocument answer = server.login(0, kPhoneAccount, "demo1234");
        return std::pair(jsonGetString(answer, "tokenId"),
                         jsonGetString(jsonGetObject(jsonGetObject(answer, "returnData"), "data"), "_id"));
    };
    const std::string passport = server.passportBase(0) + "/kovaro-passport/user/";
    const auto first = signIn();
    const auto listed = [&](const std::pair<std::string, std::string>& session) {
        return answerCode(server.post(
            passport + "listSelectChildren",
            jsonBody({{"id", session.second}, {"tokenId", session.first}, {"platformType", kPlatform}})));
    };
    const std::vector<ChildRecord> children = parseChildList(
        server
            .post(passport + "listSelectChildren",
                  jsonBody({{"id", first.second}, {"tokenId", first.first}, {"platformType", kPlatform}}))
            .body);
    ASSERT_FALSE(children.empty());
    const auto choose = [&](const std::string& token) {
        return jsonGetString(parseBody(server.post(passport + "selectChild",
                                                   jsonBody({{"childId", children[0].id},
                                                             {"tokenId", token},
                                                             {"deviceToken", "861"},
                                                             {"platformType", kPlatform}}))),
                             "tokenId");
    };
    const auto childIsIn = [&](const std::string& token) {
        return answerCode(
            server.post(server.appBase(0) + "/kovaro-app/app/musicLibrary", jsonBody({{"tokenId", token}})));
    };
    std::vector<std::string> chosen;
    // The first sign-in plus the child choices fill the limit exactly. For example, a limit of 8
    // gives 7 choices.
    while (chosen.size() + 1 < AccountStore::kLiveSessionsPerAccount)
        chosen.push_back(choose(first.first));
    EXPECT_EQ(listed(first), 0);
    EXPECT_EQ(childIsIn(chosen[0]), 0);

    const auto second = signIn();  // one more than the limit: the first sign-in goes
    EXPECT_EQ(listed(first), 4);
    EXPECT_EQ(childIsIn(chosen[0]), 0);
    // Choosing a child also opens a session, which pushes out the oldest one left: chosen[0].
    EXPECT_FALSE(choose(second.first).empty());  // then the oldest child choice
    EXPECT_EQ(childIsIn(chosen[0]), 4);
    EXPECT_EQ(childIsIn(chosen[1]), 0);
    EXPECT_EQ(listed(second), 0);
}

}  // namespace

namespace {

TEST(SigninData, AnswersASystemErrorAndKeepsNothingWhenTheStateCannotBeWritten)
{
    // This test uses its own server because it breaks that server's state file.
    const StandinProcess server;
    const std::string base = server.passportBase(0) + "/kovaro-passport/user/";
    const std::string state = server.dataFolder() + "/state.json";
    // A folder where the state file goes: every write of the state fails.
    std::filesystem::remove(state);
    // The state path becomes a directory, so every attempt to write the state fails.
    std::filesystem::create_directory(state);
    // Requesting a code still answers 0.
    ASSERT_EQ(answerCode(server.post(
                  base + "smsMessage",
                  jsonBody({{"userName", "13611112222"}, {"smsType", "1"}, {"platformType", kPlatform}}))),
              0);
    const std::string regist = jsonBody({{"userName", "13611112222"},
                                         {"mail", ""},
                                         {"password", "secret123"},
                                         {"smsType", "1"},
                                         {"code", "123456"},
                                         {"platformType", kPlatform}});
    // Registration answers 1 when the state cannot be written.
    EXPECT_EQ(answerCode(server.post(base + "regist", regist)), 1);
    // The account cannot sign in afterwards, so the failed registration was not kept in memory
    // either.
    EXPECT_EQ(jsonGetInt(server.login(0, "13611112222", "secret123"), "code"), 2);
    // The empty directory is removed before the server is shut down.
    std::filesystem::remove(state);
}

}  // namespace
