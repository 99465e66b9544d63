// GCC 12 with optimisation reports maybe-uninitialized inside libstdc++'s <regex> compiler: a
// false positive.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "signin/account_rules.h"

#include <regex>

namespace {

// std::regex_match succeeds only when the pattern covers the whole text, so no pattern here needs
// anchors; the ^ and $ in two of them change nothing.
bool matchesWhole(const std::string& text, const std::regex& pattern)
{
    return std::regex_match(text, pattern);
}

}  // namespace

bool matchesMailPattern(const std::string& text)
{
    // Each pattern is a function-local static, so it is built on the first call only and reused
    // after.
    static const std::regex pattern(R"(\w[-\w.+]*@([A-Za-z0-9][-A-Za-z0-9]+\.)+[A-Za-z]{2,14})");
    return matchesWhole(text, pattern);
}

bool matchesPlainMailPattern(const std::string& text)
{
    static const std::regex pattern(R"(^[a-zA-Z0-9_-]+@[a-zA-Z0-9_-]+(.[a-zA-Z0-9_-]+)+$)");
    return matchesWhole(text, pattern);
}

bool matchesMobilePattern(const std::string& text)
{
    // A leading 0 is allowed, so "013812345678" (12 characters) matches patternA while
    // chinaAccountPasses still refuses it for its length.
    static const std::regex patternA("0?(13|14|15|17|18)[0-9]{9}");
    static const std::regex patternB("0?(199)[0-9]{8}");
    return matchesWhole(text, patternA) || matchesWhole(text, patternB);
}

bool matchesPasswordPattern(const std::string& text)
{
    // The lookaheads ask for a letter and a digit somewhere: "abcdefgh" fails, "abcdefg1" passes,
    // and 25 characters fail.
    static const std::regex pattern(R"(^(?=.*[a-zA-Z].*)(?=.*[0-9].*)[a-zA-Z0-9]{8,24}$)");
    return matchesWhole(text, pattern);
}

std::int32_t chinaAccountKind(const std::string& account)
{
    if (matchesPlainMailPattern(account))
        return kAccountMail;
    return matchesMobilePattern(account) ? kAccountPhone : kAccountNeither;
}

bool chinaAccountPasses(const std::string& account, std::int32_t kind)
{
    if (kind == kAccountMail)
        return matchesMailPattern(account);
    return kind == kAccountPhone && account.size() == 11;
}

std::int32_t accountKindAfterSignIn(const std::string& phone, const std::string& mail,
                                    const std::string& userName, std::int32_t current)
{
    // Exactly one of phone and mail in the answer decides the kind alone.
    if (!phone.empty() && mail.empty())
        return kAccountPhone;
    if (phone.empty() && !mail.empty())
        return kAccountMail;
    if (phone.empty() && mail.empty())
        return current;
    // With both given, the typed text decides, and text matching neither pattern still counts as
    // phone.
    std::int32_t kind = kAccountPhone;
    if (matchesMailPattern(userName))
        kind = kAccountMail;
    if (matchesMobilePattern(userName))
        kind = kAccountPhone;
    return kind;
}
