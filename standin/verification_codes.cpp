/*
 * Keeps, per region and address, the purpose and time of the last code asked for. request refuses
 * a repeat within the interval and otherwise overwrites the entry; check compares the submitted
 * code with the single configured code, then consumes the first listed address whose entry has the
 * same purpose and is still within its lifetime.
 */
#include "standin/verification_codes.h"

#include "platform/os/log.h"
#include "standin/service_answer.h"

namespace {

std::string keyOf(int region, const std::string& address)
{
    return std::to_string(region) + "|" + address;
}

}  // namespace

bool VerificationCodes::request(int region, const std::string& address, const std::string& smsType,
                                TimePoint now)
{
    const std::string key = keyOf(region, address);
    // A refused request leaves the earlier entry and its time untouched, so the interval counts
    // from the last accepted request.
    if (const auto earlier = requested_.find(key);
        earlier != requested_.end() && now - earlier->second.sent < interval_) {
        return false;
    }
    requested_[key] = {smsType, now};
    os::logFormat("standin: verification code %s for %s (region %d)", code_.c_str(), address.c_str(), region);
    return true;
}

int VerificationCodes::check(int region, const std::vector<std::string>& addresses,
                             const std::string& smsType, const std::string& code, TimePoint now)
{
    // A wrong code is reported before any entry is looked at; a right code without a fitting entry
    // reports expired.
    if (code != code_) {
        return kCodeWrongVerification;
    }
    for (const std::string& address : addresses) {
        const auto found = requested_.find(keyOf(region, address));
        if (!address.empty() && found != requested_.end() && found->second.smsType == smsType &&
            now - found->second.sent < lifetime_) {
            requested_.erase(found);
            return kCodeOk;
        }
    }
    return kCodeVerificationExpired;
}
