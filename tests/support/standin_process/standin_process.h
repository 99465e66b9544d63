// Runs KV_Standin.exe for a test: a fresh data folder, free ports, the served addresses read
// from its ports file; ended with SIGTERM when the object goes, and with the test process
// however that ends. Requests go through libcurl, as the game's own clients send them.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "shell/json_helpers.h"

struct HttpReply {
    long status = 0;
    std::string body;
    int curlCode = 0;  // CURLcode of the transfer
    std::string contentRange;
};

class StandinProcess {
public:
    // `dataFolder` empty: a new temporary folder, removed at the end. Extra arguments are
    // appended to the command line.
    explicit StandinProcess(const std::string& dataFolder = {}, std::vector<std::string> extraArguments = {});
    ~StandinProcess();
    StandinProcess(const StandinProcess&) = delete;
    StandinProcess& operator=(const StandinProcess&) = delete;

    void stop();  // SIGTERM and wait, at most 30 s; the data folder stays

    pid_t pid() const { return pid_; }
    const std::string& dataFolder() const { return dataFolder_; }
    const std::string& contentFolder() const { return contentFolder_; }
    std::string setting(const std::string& key) const { return jsonGetString(settings_, key); }
    std::string passportBase(int region) const;
    std::string appBase(int region) const;

    // POST of a JSON body with the game's header line; HTTPS verified with the server's CA.
    HttpReply post(const std::string& url, const std::string& body,
                   const std::vector<std::string>& headers = {}) const;
    HttpReply get(const std::string& url) const;
    // Signs the account in on `region` and returns the sign-in answer.
    JsonDocument login(int region, const std::string& userName, const std::string& password) const;
    // Signs in and chooses the account's first child; returns the child token.
    std::string childToken(int region, const std::string& userName, std::string* childId = nullptr) const;
    void setFault(const std::string& faultJson) const;
    // Moves the server's clock forward, as if the seconds had passed.
    void advanceClock(int seconds) const;

private:
    std::string dataFolder_;
    std::string contentFolder_;
    bool ownsData_ = false;
    pid_t pid_ = -1;
    JsonDocument settings_;
};

// One stand-in for the whole test program, started on first use and ended when the program
// ends. The game's server bases and CA file point at it through their environment variables
// (the game reads them once, so every test of the program shares this one).
const StandinProcess& gameStandin();
// Points the game's server bases and CA file at `standin` through their environment variables,
// before the game first reads them.
void pointGameAt(const StandinProcess& standin);

JsonDocument parseBody(const HttpReply& reply);
// A flat JSON body of string members in the given order, as the game's forms write them.
std::string jsonBody(const std::vector<std::pair<std::string, std::string>>& members);
int answerCode(const HttpReply& reply);
std::string md5Wire(const std::string& password);
