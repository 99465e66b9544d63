/*
 * Keeps sign-in tokens in a map from random hex token to Session. open removes expired entries and
 * trims the account to its limit before adding a token. find checks expiry, region and kind on
 * each lookup and drops an expired token it meets, and endAllOf removes every token of an account.
 */
#include "standin/sessions.h"

#include <openssl/rand.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

// Each byte becomes two lowercase hex digits, high nibble first, so 16 bytes give a 32-character
// token. Throws when OpenSSL cannot supply the bytes.
std::string randomHex(std::size_t bytes)
{
    std::vector<unsigned char> random(bytes);
    if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1) {
        throw std::runtime_error("no random bytes");
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char byte : random) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0f]);
    }
    return text;
}

}  // namespace

std::string Sessions::open(std::string accountId, std::string childId, int region, TimePoint now)
{
    // Only signing out ends sessions otherwise, so every sign-in and child choice would stay
    // for ever: expired ones go here, and an account's oldest ones beyond its limit.
    std::erase_if(sessions_, [&](const auto& entry) { return now >= entry.second.expires; });
    std::vector<std::map<std::string, Session>::iterator> own;
    for (auto entry = sessions_.begin(); entry != sessions_.end(); ++entry) {
        if (entry->second.accountId == accountId)
            own.push_back(entry);
    }
    if (own.size() >= kLivePerAccount) {
        // Removes one more than the excess to make room for the new token. With 22 live tokens, 3
        // go, and the new one brings the count back to 20.
        const std::size_t surplus = own.size() - kLivePerAccount + 1;
        // All sessions share one lifetime, so the earliest expiry is the oldest token. Erasing
        // through the kept iterators is valid because erasing a map entry invalidates only that
        // entry.
        std::partial_sort(own.begin(), own.begin() + static_cast<std::ptrdiff_t>(surplus), own.end(),
                          [](const auto& a, const auto& b) { return a->second.expires < b->second.expires; });
        for (std::size_t index = 0; index < surplus; ++index)
            sessions_.erase(own[index]);
    }
    const std::string token = randomHex(16);
    sessions_[token] = {std::move(accountId), std::move(childId), region, now + lifetime_};
    return token;
}

const Session* Sessions::find(int region, const std::string& token, TokenKind kind, TimePoint now)
{
    const auto found = sessions_.find(token);
    if (found == sessions_.end()) {
        return nullptr;
    }
    if (now >= found->second.expires) {
        sessions_.erase(found);
        return nullptr;
    }
    const Session& session = found->second;
    // A token of another region is refused here but not ended.
    if (session.region != region || (kind == TokenKind::Child && session.childId.empty())) {
        return nullptr;
    }
    return &session;
}

void Sessions::endAllOf(const std::string& accountId)
{
    std::erase_if(sessions_, [&](const auto& entry) { return entry.second.accountId == accountId; });
}
