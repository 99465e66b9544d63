// The stand-in update server: serves a folder tree over HTTP as the update engines request
// it (the network test file, each edition's version file, version and update lists, ".kv"
// packages), with full answers, byte ranges (206 with Content-Range, 416 at or past the end)
// and switches that tests turn to make it fail: slow or cut-off bodies, failing requests, 404s.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace httplib {
class Server;
}

class UpdateServer {
public:
    // Serves the files below root (a folder; "/" appended when missing).
    explicit UpdateServer(std::string root);

    // Registers GET (and HEAD) for every path below "/" on the server.
    void registerRoutes(httplib::Server& server);

    // Switches
    void failNextRequests(int count) { mFailingRequests = count; }                        // answered 503
    void setBodyPause(std::chrono::milliseconds pause) { mBodyPauseMs = pause.count(); }  // per 16 KiB piece
    // The next count bodies longer than afterBytes end (the connection closes) after that many bytes.
    void cutNextBodies(int count, long afterBytes);
    void setMissing(const std::string& path, bool missing);  // answered 404

    struct SeenRequest {
        std::string path;
        std::string range;  // the Range header, empty when none
        int status = 0;
    };
    std::vector<SeenRequest> requests() const;

private:
    std::string mRoot;
    std::atomic<int> mFailingRequests{0};
    std::atomic<long long> mBodyPauseMs{0};
    std::atomic<int> mCutBodies{0};
    std::atomic<long> mCutAfter{0};
    mutable std::mutex mMutex;
    std::set<std::string> mMissing;
    std::vector<SeenRequest> mRequests;
};
