// The stand-in's accounts, children, pictures, course reviews, verification codes and
// tokens, with every sign-in operation and the review operations of the application server.
// Accounts, children, pictures and reviews live in the data folder and survive restarts
// (written atomically after each change); tokens and requested codes live in memory only.
// Thread-safe: the HTTP server calls it from several threads.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/json_helpers.h"
#include "standin/account_state_file.h"
#include "standin/service_answer.h"
#include "standin/sessions.h"
#include "standin/verification_codes.h"

struct StoreSettings {
    std::string dataFolder;
    int hashIterations = 200000;
    std::chrono::seconds tokenLifetime{7200};
    std::string verificationCode = "123456";
    std::chrono::seconds codeLifetime{600};
    std::chrono::seconds codeInterval{60};  // a second code to one address sooner is refused
};

class AccountStore {
public:
    // Live tokens of one account (sign-ins and child choices together); the oldest go first.
    static constexpr std::size_t kLiveSessionsPerAccount = Sessions::kLivePerAccount;

    // Loads the data folder's state, or fills a new data folder with the demo content.
    // Throws std::runtime_error when the state cannot be read or written.
    explicit AccountStore(StoreSettings settings);

    // Sign-in operations; `region` is the region whose server received the request.
    ServiceAnswer login(int region, const JsonDocument& body);
    ServiceAnswer listSelectChildren(int region, const JsonDocument& body);
    ServiceAnswer selectChild(int region, const JsonDocument& body);
    ServiceAnswer loginOut(int region, const JsonDocument& body);
    ServiceAnswer getIconBase(int region, const JsonDocument& body);
    ServiceAnswer addChild(int region, const JsonDocument& body);
    ServiceAnswer updateChild(int region, const JsonDocument& body);
    ServiceAnswer regist(int region, const JsonDocument& body);
    ServiceAnswer resetPasswd(int region, const JsonDocument& body);
    ServiceAnswer smsMessage(int region, const JsonDocument& body);
    ServiceAnswer smsEmail(int region, const JsonDocument& body);

    // Application operations, with the token of a chosen child.
    ServiceAnswer findReview(int region, const JsonDocument& body);
    ServiceAnswer saveReview(int region, const JsonDocument& body);

    // The child whose token this is, while the token is valid.
    std::optional<ChildProfile> childOfToken(int region, const std::string& token);

    // Moves the store's clock forward, so that tests see tokens and codes expire without
    // waiting: they age as if the time had passed.
    void advanceClock(std::chrono::seconds by);

private:
    ServiceAnswer requestCode(int region, const std::string& address, bool isPhone, const JsonDocument& body);
    // The real clock plus what tests moved it forward by.
    std::chrono::steady_clock::time_point clockNow() const
    {
        return std::chrono::steady_clock::now() + clockAdvance_;
    }
    // The session of the body's "tokenId".
    const Session* sessionOf(int region, const JsonDocument& body, TokenKind kind)
    {
        return sessions_.find(region, jsonGetString(body, "tokenId"), kind, clockNow());
    }
    Account* findAccount(int region, const std::string& name);
    ChildProfile* findChild(const std::string& childId);
    std::vector<const ChildProfile*> childrenOf(const std::string& accountId) const;
    std::string storePicture(const std::string& bytes);  // the picture's key
    std::string newId(const char* prefix);
    void seedDemoContent();
    void save();
    // Saves; when that fails, puts the state back as it was before the change and rethrows.
    void saveOrUndo(StoreState before);

    StoreSettings settings_;
    std::mutex mutex_;
    StoreState state_;
    Sessions sessions_;
    VerificationCodes codes_;
    std::chrono::seconds clockAdvance_{0};
};
