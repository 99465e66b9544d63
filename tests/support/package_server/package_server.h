// A small HTTP/1.1 server on 127.0.0.1 for the download tests: it answers the package
// length ("...downloadSources" + "Length") and the package bytes from a "Range: bytes=N-"
// offset, and can answer error statuses, ignore the range, cut answers off or send slowly.
// It speaks raw sockets so that every fault is exactly what the test asked for.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct PackageRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    int status = 0;  // what the server answered
};

class PackageServer {
public:
    PackageServer();  // listens on a free port at once
    ~PackageServer();
    PackageServer(const PackageServer&) = delete;
    PackageServer& operator=(const PackageServer&) = delete;

    std::uint16_t port() const { return mPort; }
    std::string base() const;         // "http://127.0.0.1:<port>"
    std::string downloadUrl() const;  // base() + "/kovaro-app/app/downloadSources"

    // Any request path other than the length path answers the package (GET too).
    void setPackage(std::string bytes);

    // Faults
    void setLengthAnswer(std::string text);  // instead of the package's size
    void setLengthStatus(int status);        // the length answer's status (200)
    void setPackageStatus(int status);       // an error page instead of the package (0: none)
    void setIgnoreRange(bool ignore);        // answer 200 with the whole package
    void setCutAfter(std::size_t bytes);     // every package answer ends after this many body bytes (0: none)
    // Sends the package in pieces of chunkBytes with a pause between them.
    void setPace(std::size_t chunkBytes, std::chrono::milliseconds pause);
    // Every package answer sends the package up to this offset and then holds its connection
    // open, sending nothing more until the hold is lifted (0) or the server ends: a download
    // that stands still part of the way for as long as the test needs.
    void setHoldAt(std::size_t offset);

    std::vector<PackageRequest> requests() const;
    std::size_t packageRequestCount() const;  // answers of the package path

private:
    struct Settings {
        std::string package;
        std::string lengthAnswer;
        bool lengthAnswerSet = false;
        int lengthStatus = 200;
        int packageStatus = 0;
        bool ignoreRange = false;
        std::size_t cutAfter = 0;
        std::size_t chunkBytes = 0;
        std::chrono::milliseconds pause{0};
        std::size_t holdAt = 0;
    };

    void acceptLoop();
    void serve(int connection);
    bool sendAll(int connection, const char* data, std::size_t size) const;
    // Waits while the package is held at position; the hold then (0: none, else past
    // position), or nothing when the server ends first.
    std::optional<std::size_t> holdPast(std::size_t position) const;

    int mListener = -1;
    std::uint16_t mPort = 0;
    std::atomic<bool> mStopping{false};
    mutable std::mutex mMutex;
    Settings mSettings;
    std::vector<PackageRequest> mRequests;
    std::vector<std::thread> mConnections;
    std::thread mAcceptThread;
};
