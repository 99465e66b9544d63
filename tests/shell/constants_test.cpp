/*
 * Checks that the shared name constants keep their exact texts, that the General MIDI program name
 * table holds the expected names at its ends and past 127, and that the server base addresses fall
 * back to loopback defaults when their environment variables are unset. Constants are compared as
 * text in one table, so a changed value shows up as a single failing row naming both texts.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "shell/app_names.h"
#include "shell/base64_alphabet.h"
#include "shell/gm_program_names.h"
#include "shell/notice_names.h"
#include "shell/passport_names.h"
#include "shell/text_keys.h"

// Senders and receivers in other folders compare these texts: a changed value breaks them.
TEST(SharedNames, KeepTheValuesThatSendersAndReceiversShare)
{
    // Each pair binds the constant by reference and holds a literal, so EXPECT_EQ compares a
    // std::string with a const char* by content.
    const std::pair<const std::string&, const char*> cases[] = {
        {kNoticeCreateLoadingLayer, "createLoadingLayer"},
        {kNoticeRemoveLoadingLayer, "removeLoadingLayer"},
        {kNoticeGameState, "gameState"},
        {kNoticeGameInfo, "GAMEINFO"},
        {kNoticeGameEndInfo, "GAMEENDINFO"},
        {kNoticeRefreshLanguage, "refreshLanguage"},
        {kTrackPiano1L, "piano1L"},
        {kTrackPiano1R, "piano1R"},
        {kTrackPiano1LF, "piano1LF"},
        {kTrackPiano1RF, "piano1RF"},
        {kLanguageChinese, "Chinese"},
        {kLanguageEnglish, "English"},
        {kServerChinese, "ServerChinese"},
        {kServerAus, "ServerAus"},
        {kServerMy, "ServerMy"},
        {kSoundButtonClick, "passport/audio/Buttonclick.mp3"},
        {kPassportSmsMessage, "/kovaro-passport/user/smsMessage"},
        {kPassportSmsEmail, "/kovaro-passport/user/smsEmail"},
        {kPassportRegist, "/kovaro-passport/user/regist"},
        {kPassportLogin, "/kovaro-passport/user/login"},
        {kPassportLoginOut, "/kovaro-passport/user/loginOut"},
        {kPassportListSelectChildren, "/kovaro-passport/user/listSelectChildren"},
        {kPassportSelectChild, "/kovaro-passport/user/selectChild"},
        {kPassportAddChild, "/kovaro-passport/user/addChild"},
        {kPassportUpdateChild, "/kovaro-passport/user/updateChild"},
        {kPassportResetPasswd, "/kovaro-passport/user/resetPasswd"},
        {kPassportGetIconBase, "/kovaro-passport/user/getIconBase"},
        {kAppMusicLibrary, "/kovaro-app/app/musicLibrary"},
        {kAppDownloadSources, "/kovaro-app/app/downloadSources"},
        {kAppViewVideo, "/kovaro-app/app/viewVideo"},
        {kAppFindReview, "/kovaro-app/app/findReview"},
        {kAppSaveReview, "/kovaro-app/app/saveReview"},
        {kAppMatchPkAcessMatchPK, "/kovaro-app/matchPk/acessMatchPK"},
        {kAppCancelPk, "/kovaro-app/app/cancelPk"},
        {kBase64Chars, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"},
        {kKeySchoolDoesntExist, "key_School_doesn\xE2\x80\x99t_exist"},
        {kKeySelectClassBookBg8, "key_selectClass_bookBg8"},
    };
    for (const auto& [constant, expected] : cases) {
        EXPECT_EQ(constant, expected);
    }
}

TEST(SharedNames, NameTheGeneralMidiProgramsInProgramOrder)
{
    // Indices 0 to 127 follow the General MIDI program order; 128 and 129 are two extra names
    // after them.
    EXPECT_EQ(kGmProgramNames[0], L"Acoustic Grand Piano");
    EXPECT_EQ(kGmProgramNames[40], L"Violin");
    EXPECT_EQ(kGmProgramNames[127], L"Gunshot");
    EXPECT_EQ(kGmProgramNames[128], L"Percussion");
    EXPECT_EQ(kGmProgramNames[129], L"Various");
}

// Without settings file or environment, every base points at the local stand-in services,
// with the scheme and path each region's URL builder expects.
TEST(ServerBaseAddresses, DefaultToLoopbackWithEachRegionsSchemeAndNoTrailingSlash)
{
    // The values are read once, on first use, which is here.
    for (const char* name :
         {"KV_PASSPORT_BASE_CHINA", "KV_PASSPORT_BASE_AUS", "KV_PASSPORT_BASE_MY", "KV_APP_BASE_CHINA",
          "KV_APP_BASE_AUS", "KV_APP_BASE_MY", "KV_APP_BASE_LAN", "KV_NOTICE_LAN_ADDRESS"}) {
        // This must happen before the first call of any base function below, since each reads its
        // variable once and keeps the result.
        unsetenv(name);
    }
    // The functions return references, so taking their addresses lets one loop check all three
    // passport bases.
    for (const std::string* base : {&kPassportBaseChina(), &kPassportBaseAus(), &kPassportBaseMy()}) {
        // rfind with start position 0 can only match at the beginning, so a result of 0 means the
        // base starts with the prefix.
        EXPECT_EQ(base->rfind("http://127.0.0.1:", 0), 0u) << *base;
        EXPECT_NE(base->back(), '/');
    }
    // The China app base is the only one expected to use https; the other regions use http.
    EXPECT_EQ(kAppBaseChina().rfind("https://127.0.0.1:", 0), 0u);
    EXPECT_EQ(kAppBaseAus().rfind("http://127.0.0.1:", 0), 0u);
    EXPECT_EQ(kAppBaseMy().rfind("http://127.0.0.1:", 0), 0u);
    // The My app base is the only one checked for a path after its port.
    EXPECT_TRUE(kAppBaseMy().ends_with("/piano"));
    EXPECT_EQ(kAppBaseLan().rfind("http://127.0.0.1:", 0), 0u);
    // The notice address is compared whole: host and port, with no scheme.
    EXPECT_EQ(kNoticeLanAddress(), "127.0.0.1:55560");
}
