// The stand-in's sign-in tokens, in memory only: one for each sign-in and each child choice,
// valid for a lifetime. Not locked: its owner's lock guards it.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <string>

struct Session {
    std::string accountId;
    std::string childId;  // empty for the account's sign-in token
    int region = 0;
    std::chrono::steady_clock::time_point expires;
};

// Sign-in operations take either token; the application takes only a chosen child's.
enum class TokenKind { Any, Child };

class Sessions {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // Live tokens of one account (sign-ins and child choices together); the oldest go first.
    static constexpr std::size_t kLivePerAccount = 20;

    explicit Sessions(std::chrono::seconds lifetime)
        : lifetime_(lifetime)
    {
    }

    // A new random token. Ends expired sessions and, beyond kLivePerAccount, the account's
    // oldest; a Session pointer from find may be gone afterwards (callers pass copies).
    std::string open(std::string accountId, std::string childId, int region, TimePoint now);
    // The session of a valid token of the region and kind; an expired one ends here.
    const Session* find(int region, const std::string& token, TokenKind kind, TimePoint now);
    void endAllOf(const std::string& accountId);

private:
    std::chrono::seconds lifetime_;
    std::map<std::string, Session> sessions_;
};
