// The common answer of the sign-in and application servers: {"code", "message", "tokenId",
// "returnData": {"data": ...}}, code 0 for success; the codes are the ones the client pages
// know (2 no such account, 3 wrong password, 4 sign-in expired, 6 wrong code, ...).
#pragma once

#include <string>

// Result codes the stand-in answers with.
enum AnswerCode : int {
    kCodeOk = 0,
    kCodeSystemError = 1,
    kCodeNoAccount = 2,  // also: no such child or picture
    kCodeWrongPassword = 3,
    kCodeTokenExpired = 4,
    kCodeAlreadyRegistered = 5,
    kCodeWrongVerification = 6,
    kCodeVerificationExpired = 7,  // also: no code was asked for this address
    kCodePhoneUsed = 1000,
    kCodeMailUsed = 1001,
    kCodeInvalidRequest = -1,
    kCodePhoneTooFrequent = -4,
    kCodeMailTooFrequent = -5,
};

struct ServiceAnswer {
    int code = kCodeOk;
    std::string message = "ok";
    std::string tokenId;   // written only when not empty
    std::string dataJson;  // JSON text of returnData.data; no returnData when empty

    static ServiceAnswer failure(int code, std::string message) { return {code, std::move(message), {}, {}}; }
    static ServiceAnswer success(std::string dataJson) { return {kCodeOk, "ok", {}, std::move(dataJson)}; }

    std::string toJson() const;
};
