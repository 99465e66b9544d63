/*
 * Table-driven checks of the pure account rules: the four text patterns, the China server's
 * account-kind choice with its pass check, and the kind picked after a sign-in answer. Each row
 * pairs one input with the expected result of every function it exercises. SCOPED_TRACE or a
 * streamed message names the row, so a failing expectation shows which input broke it.
 */
#include "signin/account_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(AccountRules, PatternsMatchTheWholeText)
{
    const struct {
        const char* text;
        bool mail, plainMail, mobile, password;
    } cases[] = {
        {"13800138000", false, false, true, false},
        {"013800138000", false, false, true, false},
        {"19912345678", false, false, true, false},
        {"1380013800", false, false, false, false},
        {"parent@example.com", true, true, false, false},
        {"a.b@example.com", true, false, false, false},
        {"ab@abcd", false, true, false, false},
        {"ab@cd", false, false, false, false},
        {"x 13800138000", false, false, false, false},
        {"abcd1234", false, false, false, true},
        {"abcdefgh", false, false, false, false},
        {"12345678", false, false, false, false},
        {"abc1234", false, false, false, false},
        {"abcd_1234", false, false, false, false},
        {"abcdefghijkl1234567890123", false, false, false, false},
        {"", false, false, false, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(matchesMailPattern(row.text), row.mail);
        EXPECT_EQ(matchesPlainMailPattern(row.text), row.plainMail);
        EXPECT_EQ(matchesMobilePattern(row.text), row.mobile);
        EXPECT_EQ(matchesPasswordPattern(row.text), row.password);
    }
}

TEST(AccountRules, TheChinaServerSendsAMailOrAnElevenDigitPhoneNumber)
{
    // The kind from chinaAccountKind is fed back into chinaAccountPasses, so a row checks both the
    // classification and whether that kind's own rule accepts the text. "013800138000" is classed
    // as a phone yet fails the eleven-digit rule.
    const struct {
        const char* typed;
        int kind;
        bool passes;
    } cases[] = {
        {"parent@example.com", kAccountMail, true},
        {"ab@abcd", kAccountMail, false},  // the plain test lets it in, the mail pattern does not
        {"13800138000", kAccountPhone, true},
        {"013800138000", kAccountPhone, false},
        {"parent", kAccountNeither, false},
        {"", kAccountNeither, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.typed);
        const int kind = chinaAccountKind(row.typed);
        EXPECT_EQ(kind, row.kind);
        EXPECT_EQ(chinaAccountPasses(row.typed, kind), row.passes);
    }
}

TEST(AccountRules, TheSignInAnswerDecidesTheAccountKind)
{
    // If only the answer's phone is filled, the kind is phone, and if only its mail is filled, the
    // kind is mail. With neither filled, the current kind is kept (2 stays 2). With both filled,
    // the kind follows whichever one equals the typed account, and falls back to phone when the
    // typed text matches neither.
    const struct {
        const char* phone;
        const char* mail;
        const char* typed;
        int current, kind;
    } cases[] = {
        {"13800138000", "", "anything", 0, kAccountPhone},
        {"", "a@example.com", "anything", 0, kAccountMail},
        {"", "", "anything", 2, 2},
        {"13800138000", "a@example.com", "a@example.com", 0, kAccountMail},
        {"13800138000", "a@example.com", "13800138000", 0, kAccountPhone},
        {"13800138000", "a@example.com", "neither", 0, kAccountPhone},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(accountKindAfterSignIn(row.phone, row.mail, row.typed, row.current), row.kind) << row.typed;
    }
}

}  // namespace
