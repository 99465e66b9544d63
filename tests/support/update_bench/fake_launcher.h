// A fake launcher for the update engine's tests: listens on 127.0.0.1, takes one engine
// connection, records every message line and answers the messages that want a reply with
// texts the test chooses.
#pragma once

#include <json/value.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class FakeLauncher {
public:
    // Returns the reply text for a message, or nothing when the launcher stays silent.
    using Answer = std::function<std::optional<std::string>(const Json::Value& message)>;

    // Port 0 takes a free port.
    explicit FakeLauncher(Answer answer, std::uint16_t port = 0);
    ~FakeLauncher();
    FakeLauncher(const FakeLauncher&) = delete;
    FakeLauncher& operator=(const FakeLauncher&) = delete;

    std::uint16_t port() const { return mPort; }

    // The raw lines received so far (without their "\n") and the parsed names.
    std::vector<std::string> lines() const;
    // The message name of each line: its first member set to true among the known names.
    std::vector<std::string> names() const;
    // Waits until the engine closed the connection (at most the time-out); false otherwise.
    bool waitForClose(std::chrono::milliseconds timeout);

    // The answers of a launcher that lets everything through: the software name, "OpenSoftware"
    // on Network_Anomalies and Update_Success, the chosen Version_Info answer, no pause.
    static Answer standard(const std::string& softwareName, std::optional<std::string> versionInfoReply);

private:
    void serve();

    int mListener = -1;
    std::uint16_t mPort = 0;
    Answer mAnswer;
    mutable std::mutex mMutex;
    std::condition_variable mClosed;
    bool mIsClosed = false;
    std::vector<std::string> mLines;
    std::thread mThread;
};

// The message name of a message object ("Software_Info", "Version_Info", ...).
std::string messageName(const Json::Value& message);
