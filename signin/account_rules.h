// What every account form checks before it sends anything: the e-mail, phone and password
// patterns (whole-text matches) and the account kind a sign-in answer gives.
#pragma once

#include <cstdint>
#include <string>

#include "formkit/account_kinds.h"

// An e-mail address: "\w[-\w.+]*@([A-Za-z0-9][-A-Za-z0-9]+\.)+[A-Za-z]{2,14}".
bool matchesMailPattern(const std::string& text);
// The China server's first test of an account text; its "." stands for any character.
bool matchesPlainMailPattern(const std::string& text);
// A mainland mobile number: "0?(13|14|15|17|18)[0-9]{9}" or "0?(199)[0-9]{8}".
bool matchesMobilePattern(const std::string& text);
// 8 to 24 letters and digits with at least one of each.
bool matchesPasswordPattern(const std::string& text);

// The China server's kind of a typed account: e-mail when it passes the plain-mail test, else
// phone when it is a mobile number, else neither.
std::int32_t chinaAccountKind(const std::string& account);
// Whether a China-server account of that kind can be sent: an e-mail matches the mail pattern, a
// phone number has 11 characters; neither never can.
bool chinaAccountPasses(const std::string& account, std::int32_t kind);

// The account kind after a sign-in from the answer's phone and mail and the typed account
// text; current when the answer has neither.
std::int32_t accountKindAfterSignIn(const std::string& phone, const std::string& mail,
                                    const std::string& userName, std::int32_t current);
