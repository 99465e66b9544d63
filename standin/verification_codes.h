// The codes asked for by phone or mail. The stand-in sends none: every code is the one of its
// settings, valid once, for the purpose ("smsType") it was asked for, within its lifetime.
// Not locked: its owner's lock guards it.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

class VerificationCodes {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    VerificationCodes(std::string code, std::chrono::seconds lifetime, std::chrono::seconds interval)
        : code_(std::move(code))
        , lifetime_(lifetime)
        , interval_(interval)
    {
    }

    // Records a code asked for the address and logs it; false, recording nothing, when the
    // last one for the address was asked less than the interval ago.
    bool request(int region, const std::string& address, const std::string& smsType, TimePoint now);
    // Consumes the code asked for one of the addresses (empty ones skipped): kCodeOk,
    // kCodeWrongVerification or kCodeVerificationExpired.
    int check(int region, const std::vector<std::string>& addresses, const std::string& smsType,
              const std::string& code, TimePoint now);

private:
    struct RequestedCode {
        std::string smsType;
        TimePoint sent;
    };

    std::string code_;
    std::chrono::seconds lifetime_;
    std::chrono::seconds interval_;
    std::map<std::string, RequestedCode> requested_;  // key: region "|" address
};
