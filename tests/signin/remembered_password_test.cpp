/*
 * Tests that protectPassword turns a password into stored text that neither contains it nor
 * repeats between calls, and that unprotectPassword opens that text again. The key file it uses
 * must sit under the home's config/KV_Keyplay folder with owner-only permissions. Damaged,
 * shortened, foreign or undecodable text, or a lost key, must open to nullopt rather than fail
 * loudly.
 */
#include "signin/remembered_password.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/stage/base64.h"
#include "tests/support/screen_fixture/screen_test.h"

namespace {

class RememberedPasswordTest : public ScreenTest { };

// The value the tests seal and expect back unchanged; it is also fed raw to unprotectPassword as
// text that was never sealed.
constexpr const char* kWireForm = "e10adc3949ba59abbe56e057f20f883e";

TEST_F(RememberedPasswordTest, SealsTheWireFormUnderAPrivateKeyAndOpensItAgain)
{
    const std::string stored = protectPassword(kWireForm);
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.find(kWireForm), std::string::npos);
    // Sealing the same input twice must give different text, so equal stored values cannot reveal
    // equal passwords.
    EXPECT_NE(protectPassword(kWireForm), stored);  // a fresh nonce every time
    EXPECT_EQ(unprotectPassword(stored), std::optional<std::string>(kWireForm));

    struct stat key { };
    ASSERT_EQ(::stat(rememberKeyPath().c_str(), &key), 0);
    // Masking with 0777 keeps only the permission bits; 0600 means read and write for the owner
    // alone.
    EXPECT_EQ(key.st_mode & 0777, 0600u);
    EXPECT_EQ(std::filesystem::path(rememberKeyPath()).parent_path(), home.path() + "config/KV_Keyplay");
}

TEST_F(RememberedPasswordTest, AStoredTextThatDoesNotOpenCountsAsNone)
{
    const std::string stored = protectPassword(kWireForm);
    std::vector<std::uint8_t> bytes = *stage::base64Decode(stored);
    // Flipping one bit of the last decoded byte must be enough to make opening fail.
    bytes.back() ^= 1;
    // Dropping the last 8 base64 characters gives a stored text that is cut short.
    const std::string cut = stored.substr(0, stored.size() - 8);
    for (const std::string& bad :
         {stage::base64Encode(bytes), cut, std::string(kWireForm), std::string(), std::string("%%")}) {
        EXPECT_EQ(unprotectPassword(bad), std::nullopt) << bad;
    }
    // With the key file gone, text sealed under the old key can no longer be opened.
    std::filesystem::remove(rememberKeyPath());  // another user's key, or a lost one
    EXPECT_EQ(unprotectPassword(stored), std::nullopt);
}

}  // namespace
