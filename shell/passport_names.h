// Everything the account pages name: sign-in server paths and base addresses, language and
// region keys, the language-refresh notice and the click sound. Region keys map to region
// numbers 0, 1, 2 and language keys to 0 (Chinese) and 1 (anything else) by exact comparison.
#pragma once

#include <string>

#include "shell/loading_notices.h"

// Sign-in server paths; each is appended to a sign-in base address.
inline const std::string kPassportSmsMessage = "/kovaro-passport/user/smsMessage";
inline const std::string kPassportSmsEmail = "/kovaro-passport/user/smsEmail";
inline const std::string kPassportRegist = "/kovaro-passport/user/regist";
inline const std::string kPassportLogin = "/kovaro-passport/user/login";
inline const std::string kPassportLoginOut = "/kovaro-passport/user/loginOut";
inline const std::string kPassportListSelectChildren = "/kovaro-passport/user/listSelectChildren";
inline const std::string kPassportSelectChild = "/kovaro-passport/user/selectChild";
inline const std::string kPassportAddChild = "/kovaro-passport/user/addChild";
inline const std::string kPassportUpdateChild = "/kovaro-passport/user/updateChild";
inline const std::string kPassportResetPasswd = "/kovaro-passport/user/resetPasswd";
inline const std::string kPassportGetMusicMeasure = "/kovaro-passport/user/getMusicMeasure";  // unused
inline const std::string kPassportGetIconBase = "/kovaro-passport/user/getIconBase";

// Observed by the child-choice page; nobody posts it.
inline const std::string kNoticeRefreshLanguage = "refreshLanguage";

// Language keys: "Chinese" selects Chinese, every other key English.
inline const std::string kLanguageChinese = "Chinese";
inline const std::string kLanguageEnglish = "English";

// Region keys of regions 0, 1 and 2; no other key names a region.
inline const std::string kServerChinese = "ServerChinese";
inline const std::string kServerAus = "ServerAus";
inline const std::string kServerMy = "ServerMy";

// Sign-in server base addresses of regions 0, 1 and 2: "http://host:port", no trailing "/".
// Deployment settings, read on first use (see shell/deployment_settings.h).
const std::string& kPassportBaseChina();
const std::string& kPassportBaseAus();
const std::string& kPassportBaseMy();

inline const std::string kPassportEmpty;  // unused

// Click sound of the account pages and the message dialog.
inline const std::string kSoundButtonClick = "passport/audio/Buttonclick.mp3";
