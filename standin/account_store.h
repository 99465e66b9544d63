// The stand-in's accounts, children, pictures, course reviews, verification codes and
// tokens, with every sign-in operation and the review operations of the application server.
// Accounts, children, pictures and reviews live in the data folder and survive restarts
// (written atomically after each change); tokens and requested codes live in memory only.
// Thread-safe: the HTTP server calls it from several threads.
#pragma once

#include <array>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/json_helpers.h"
#include "standin/password_hash.h"
#include "standin/service_answer.h"

// A course package of a child ("KVPK-BT-JR" junior, "KVPK-BT-SR" senior).
struct CoursePackage {
    int grade = 1;
    int book = 1;
    int lesson = 1;
    int courseIndex = 1;
};

struct LessonReview {
    int book = 1;
    int lesson = 1;
    int courseReview = 0;
    int songReview = 0;
    int videoReview = 0;
};

struct ChildProfile {
    std::string id;
    std::string parentId;
    std::string sex = "1";
    std::string realName;
    std::string ico;  // picture key: pictures/<ico>.png in the data folder
    std::string birthday;
    std::string gradeName;
    std::string level = "1";
    std::string state = "1";
    int age = 6;
    int grade = 0;
    int book = 1;
    int lesson = 1;
    int courseIndex = 1;
    std::array<double, 6> rates{0.5, 0.5, 0.5, 0.5, 0.5, 0.5};  // rhythm ... errorCorrection
    std::optional<CoursePackage> junior;
    std::optional<CoursePackage> senior;
    std::vector<LessonReview> reviews;
};

struct Account {
    std::string id;
    int region = 0;
    std::string phone;
    std::string mail;
    PasswordHash password;  // of the wire form: lower-case hex MD5 of the typed password
};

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
    static constexpr std::size_t kLiveSessionsPerAccount = 20;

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
    struct Session {
        std::string accountId;
        std::string childId;  // empty for the account's sign-in token
        int region = 0;
        std::chrono::steady_clock::time_point expires;
    };
    struct RequestedCode {
        std::string smsType;
        std::chrono::steady_clock::time_point sent;
    };

    ServiceAnswer requestCode(int region, const std::string& address, bool isPhone, const JsonDocument& body);
    // Sign-in operations take either token; the application takes only a chosen child's.
    enum class TokenKind { Any, Child };
    // Consumes the code asked for one of the addresses (empty ones skipped).
    int checkCode(int region, const std::vector<std::string>& addresses, const std::string& smsType,
                  const std::string& code);
    const Session* findSession(int region, const std::string& token, TokenKind kind);
    // Ends expired sessions and, beyond kLiveSessionsPerAccount, the account's oldest; a caller's
    // Session pointer may be gone afterwards (hence the copies).
    std::string openSession(std::string accountId, std::string childId, int region);
    // The real clock plus what tests moved it forward by.
    std::chrono::steady_clock::time_point clockNow() const
    {
        return std::chrono::steady_clock::now() + clockAdvance_;
    }
    Account* findAccount(int region, const std::string& name);
    ChildProfile* findChild(const std::string& childId);
    std::vector<const ChildProfile*> childrenOf(const std::string& accountId) const;
    std::string storePicture(const std::string& bytes);  // the picture's key
    std::string newId(const char* prefix);
    void seedDemoContent();
    void load(const std::string& text);
    void save();
    // Saves; when that fails, puts the state back as it was before the change and rethrows.
    void saveOrUndo(std::vector<Account> accounts, std::vector<ChildProfile> children);

    StoreSettings settings_;
    std::mutex mutex_;
    std::vector<Account> accounts_;
    std::vector<ChildProfile> children_;
    long nextId_ = 1;
    std::map<std::string, Session> sessions_;
    std::map<std::string, RequestedCode> codes_;  // key: region "|" address
    std::chrono::seconds clockAdvance_{0};
};

// A child as the child-list answer carries it (the members parseChildList reads).
std::string childJson(const ChildProfile& child);
